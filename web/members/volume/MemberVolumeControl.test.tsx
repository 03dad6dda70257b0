import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { MemberVolumeControl, parseVolumeInput } from './MemberVolumeControl';

describe('the member volume control', () => {
  it.each([
    ['150', 150],
    ['0', 0],
    ['73.9', 73],
    ['', 100],
    ['loud', 100],
  ])('reads %j from the slider as %d', (text, volume) => {
    expect(parseVolumeInput(text)).toBe(volume);
  });

  it('shows the passed volume and mute, and reports changes without keeping them', () => {
    const onVolumeChange = vi.fn();
    const onLocalMuteToggle = vi.fn();
    const { rerender } = render(<MemberVolumeControl isLocallyMuted={false} volume={100} onVolumeChange={onVolumeChange} onLocalMuteToggle={onLocalMuteToggle} />);
    const slider = screen.getByRole('slider', { name: 'Volume of this user for you' });
    expect([slider.getAttribute('min'), slider.getAttribute('max'), slider.getAttribute('step')]).toEqual(['0', '200', '1']);
    fireEvent.change(slider, { target: { value: '180' } });
    expect(onVolumeChange).toHaveBeenCalledWith(180);
    // The host did not store it: the slider shows what it is given.
    expect(screen.getByText('100%')).toBeTruthy();

    fireEvent.click(screen.getByRole('menuitemcheckbox', { name: 'Mute for me' }));
    expect(onLocalMuteToggle).toHaveBeenCalledTimes(1);
    rerender(<MemberVolumeControl isLocallyMuted volume={40} onVolumeChange={onVolumeChange} onLocalMuteToggle={onLocalMuteToggle} />);
    expect(screen.getByText('40%')).toBeTruthy();
    expect(document.querySelector('.member-context-checkbox.is-checked')?.textContent).toBe('✓');

    rerender(<MemberVolumeControl isLocallyMuted volume={40} onVolumeChange={onVolumeChange} />);
    expect(screen.queryByRole('menuitemcheckbox')).toBeNull();
  });
});
