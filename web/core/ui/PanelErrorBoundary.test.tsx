import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSettingsStore } from '../settings/settingsStore';
import { PanelErrorBoundary } from './PanelErrorBoundary';

// The labels whose panel cannot be drawn, as a bad record in a store would make it.
const broken = new Set<string>();

function Fragile({ label }: { label: string }) {
  if (broken.has(label)) throw new TypeError('content.matchAll is not a function');
  return <p>{label}</p>;
}

function Window({ channel }: { channel: string }) {
  return (
    <div>
      <PanelErrorBoundary name="chat" className="center-panel" resetKey={channel}>
        <Fragile label={`chat of ${channel}`} />
      </PanelErrorBoundary>
      <PanelErrorBoundary name="members">
        <p>members</p>
      </PanelErrorBoundary>
    </div>
  );
}

beforeEach(() => {
  broken.clear();
  useSettingsStore.getState().setLocalePreference('en');
  vi.spyOn(console, 'error').mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

describe('PanelErrorBoundary', () => {
  it('shows the failed panel its own error state, keeps the others, and draws it again on Reload', () => {
    broken.add('chat of general');
    render(<Window channel="general" />);
    const alert = screen.getByRole('alert');
    expect(alert).toHaveAttribute('data-panel', 'chat');
    expect(alert).toHaveClass('panel-error', 'center-panel');
    expect(alert).toHaveTextContent('This panel could not be shown');
    expect(screen.getByText('members')).toBeInTheDocument();
    expect(console.error).toHaveBeenCalledWith('[ui] the chat panel failed', expect.any(TypeError), expect.anything());

    fireEvent.click(screen.getByRole('button', { name: 'Reload panel' }));
    expect(screen.getByRole('alert')).toBeInTheDocument();
    broken.delete('chat of general');
    fireEvent.click(screen.getByRole('button', { name: 'Reload panel' }));
    expect(screen.getByText('chat of general')).toBeInTheDocument();
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it('speaks Turkish, and draws the panel afresh when what it shows changes', () => {
    act(() => useSettingsStore.getState().setLocalePreference('tr'));
    broken.add('chat of general');
    const { rerender } = render(<Window channel="general" />);
    expect(screen.getByRole('alert')).toHaveTextContent('Bu bölüm gösterilemedi');
    expect(screen.getByRole('button', { name: 'Bölümü yeniden yükle' })).toBeInTheDocument();
    rerender(<Window channel="random" />);
    expect(screen.getByText('chat of random')).toBeInTheDocument();
  });
});
