import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { hostileColours } from '../../core/test/hostileColours';
import { makeRole } from '../../social/test/fixtures';
import { RoleList } from './RoleList';

const noop = () => undefined;

describe('role list swatches', () => {
  it.each(hostileColours)('gives a role colour of %j to no style', (colorHex) => {
    render(
      <RoleList
        customRoles={[makeRole({ id: 'odd', name: 'Odd', position: 1, colorHex })]}
        defaultRole={null}
        selectedId={null}
        isEditable={() => true}
        lockedCount={0}
        draggingId={null}
        dropSlot={null}
        mayCreate={false}
        busy={false}
        onCreate={noop}
        onSelect={noop}
        onPress={noop}
        onHoverSlot={noop}
        onLeaveSlot={noop}
      />,
    );
    expect((document.querySelector('.role-swatch') as HTMLElement).style.background).toBe('rgb(92, 101, 120)');
  });
});
