// The audio tab: the device refresh, the shortcut capture and the 900 ms
// refresh after the test starts, over a fake mediaDevices.
import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { useToastStore } from '../../core/stores/toastStore';
import { refreshAudioDevices, type AudioDeviceLists } from './audioDevices';

const { AudioSettingsTab } = await import('./AudioSettingsTab');

const device = (kind: MediaDeviceKind, deviceId: string, label = ''): MediaDeviceInfo => ({ kind, deviceId, label, groupId: 'g' }) as MediaDeviceInfo;

/** Labels appear only once a microphone request was granted. */
function fakeDevices(options: { grant?: boolean; inputs?: string[]; outputs?: string[] } = {}) {
  const { grant = true, inputs = ['1a2b3c4d5e', 'ffee0011aa'], outputs = ['speaker-one'] } = options;
  let granted = false;
  const stopped: string[] = [];
  const devices = {
    enumerateDevices: vi.fn(async () => [
      ...inputs.map((id, index) => device('audioinput', id, granted ? `Mic ${index + 1}` : '')),
      ...outputs.map((id) => device('audiooutput', id, granted ? 'Speakers' : '')),
      device('videoinput', 'camera'),
    ]),
    getUserMedia: vi.fn(async () => {
      if (!grant) throw new DOMException('denied', 'NotAllowedError');
      granted = true;
      return { getTracks: () => [{ stop: () => stopped.push('track') }] } as unknown as MediaStream;
    }),
  };
  return { devices, stopped };
}

function hooks() {
  const seen: { pending: boolean[]; lists: AudioDeviceLists[] } = { pending: [], lists: [] };
  return { seen, hooks: { setPending: (value: boolean) => seen.pending.push(value), setLists: (value: AudioDeviceLists) => seen.lists.push(value) } };
}

beforeEach(() => {
  useSettingsStore.setState({ localePreference: 'en', micDeviceId: null, outputDeviceId: null, voiceActivationMode: 'open-mic', pushToTalkShortcut: 'Alt+Shift+V' });
  useToastStore.setState({ toasts: [] });
});

afterEach(() => {
  vi.useRealTimers();
  Reflect.deleteProperty(navigator, 'mediaDevices');
});

describe('refreshAudioDevices', () => {
  it('asks once for the microphone when the labels are empty, stops it, and reads the labels', async () => {
    const { devices, stopped } = fakeDevices();
    const { seen, hooks: h } = hooks();
    await refreshAudioDevices(h, devices);
    expect(devices.getUserMedia).toHaveBeenCalledTimes(1);
    expect(stopped).toEqual(['track']);
    expect(seen.lists.at(-1)!.inputs.map((entry) => entry.label)).toEqual(['Mic 1', 'Mic 2']);
    expect(seen.lists.at(-1)!.outputs.map((entry) => entry.deviceId)).toEqual(['speaker-one']);
    expect(seen.pending).toEqual([true, false]);
  });

  it('keeps the devices without labels when the request is refused, silently', async () => {
    const { devices } = fakeDevices({ grant: false });
    const { seen, hooks: h } = hooks();
    await refreshAudioDevices(h, devices);
    expect(seen.lists.at(-1)!.inputs.map((entry) => entry.label)).toEqual(['', '']);
    expect(useToastStore.getState().toasts).toEqual([]);
  });

  it.each([
    ['a stored microphone that is gone is dropped', { inputs: ['other'] }, 'gone-mic', null],
    ['a stored microphone still there is kept', { inputs: ['kept-mic'] }, 'kept-mic', 'kept-mic'],
    // A headset re-enumerating lists no input for a moment: that must not lose the choice.
    ['an empty input list keeps the stored microphone', { inputs: [] }, 'kept-mic', 'kept-mic'],
  ])('%s', async (_name, options, stored, expected) => {
    useSettingsStore.setState({ micDeviceId: stored, outputDeviceId: 'gone-speaker' });
    await refreshAudioDevices(hooks().hooks, fakeDevices(options).devices);
    expect(useSettingsStore.getState().micDeviceId).toBe(expected);
    expect(useSettingsStore.getState().outputDeviceId).toBeNull();
  });

  it('reports a failed enumeration and keeps what the lists held', async () => {
    const { seen, hooks: h } = hooks();
    const devices = { enumerateDevices: vi.fn(async () => Promise.reject(new Error('boom'))), getUserMedia: vi.fn() };
    await refreshAudioDevices(h, devices);
    expect(seen.lists).toEqual([]);
    expect(seen.pending).toEqual([false]);
    expect(useToastStore.getState().toasts.map((entry) => entry.message)).toEqual(['Audio devices could not be read']);
  });
});

function renderTab(devices = fakeDevices().devices) {
  const target = new EventTarget();
  const mediaDevices = Object.assign(target, devices);
  Object.defineProperty(navigator, 'mediaDevices', { value: mediaDevices, configurable: true });
  render(<AudioSettingsTab />);
  return mediaDevices;
}

describe('AudioSettingsTab', () => {
  it('names unlabelled devices by their id and follows device changes', async () => {
    const devices = renderTab(fakeDevices({ grant: false }).devices);
    expect(await screen.findByRole('option', { name: 'Microphone 1a2b3c4d' })).toBeInTheDocument();
    expect(screen.getByRole('option', { name: 'Speaker speaker-' })).toBeInTheDocument();
    const calls = devices.enumerateDevices.mock.calls.length;
    await act(async () => devices.dispatchEvent(new Event('devicechange')));
    expect(devices.enumerateDevices.mock.calls.length).toBeGreaterThan(calls);
  });

  it('refreshes once 900 ms after the test starts, not when it was switched off before', async () => {
    vi.useFakeTimers();
    const devices = renderTab();
    await act(async () => vi.advanceTimersByTimeAsync(0));
    const start = devices.enumerateDevices.mock.calls.length;
    fireEvent.click(screen.getByRole('button', { name: 'Test microphone' }));
    fireEvent.click(screen.getByRole('button', { name: 'Stop test' }));
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(devices.enumerateDevices.mock.calls.length).toBe(start);
    fireEvent.click(screen.getByRole('button', { name: 'Test microphone' }));
    await act(async () => vi.advanceTimersByTimeAsync(899));
    expect(devices.enumerateDevices.mock.calls.length).toBe(start);
    await act(async () => vi.advanceTimersByTimeAsync(1));
    expect(devices.enumerateDevices.mock.calls.length).toBe(start + 1);
  });

  it('captures a shortcut: a lone modifier asks for more, the page never sees the keys, Escape ends', async () => {
    renderTab();
    fireEvent.click(screen.getByRole('button', { name: 'Push to talk' }));
    const pageHandler = vi.fn();
    window.addEventListener('keydown', pageHandler);
    const capture = screen.getByRole('button', { name: /Alt \+ Shift \+ V/ });
    fireEvent.click(capture);
    expect(capture).toHaveClass('is-active');
    expect(capture).toHaveFocus();
    expect(capture).toHaveTextContent('Press the key combination now...');

    fireEvent.keyDown(window, { key: 'Alt', altKey: true });
    expect(screen.getByText('You need to add a primary key too.')).toBeInTheDocument();
    expect(capture).toHaveClass('is-active');
    fireEvent.keyDown(window, { key: 'K', altKey: true, ctrlKey: true });
    expect(useSettingsStore.getState().pushToTalkShortcut).toBe('CommandOrControl+Alt+K');
    expect(capture).not.toHaveClass('is-active');
    expect(capture).toHaveTextContent('Ctrl + Alt + K');

    fireEvent.click(capture);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(capture).not.toHaveClass('is-active');
    expect(screen.getByText('Shortcut capture cancelled.')).toBeInTheDocument();
    expect(pageHandler).not.toHaveBeenCalled();
    window.removeEventListener('keydown', pageHandler);
  });

  it('ends the capture and clears its error when the mode goes back to open mic', () => {
    renderTab();
    fireEvent.click(screen.getByRole('button', { name: 'Push to talk' }));
    fireEvent.click(screen.getByRole('button', { name: /Alt \+ Shift \+ V/ }));
    fireEvent.keyDown(window, { key: 'Shift', shiftKey: true });
    fireEvent.click(screen.getByRole('button', { name: 'Open mic' }));
    expect(screen.queryByText('You need to add a primary key too.')).not.toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Push to talk' }));
    expect(screen.getByRole('button', { name: /Alt \+ Shift \+ V/ })).not.toHaveClass('is-active');
  });

  it('shows the registration error until a capture error replaces it', () => {
    useSettingsStore.setState({ voiceActivationMode: 'push-to-talk', pushToTalkRegistrationStatus: 'error', pushToTalkRegistrationError: 'The shortcut could not be registered. Another app may already be using it.' });
    renderTab();
    expect(screen.getByText(/could not be registered/)).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: /Alt \+ Shift \+ V/ }));
    fireEvent.keyDown(window, { key: 'Alt', altKey: true });
    expect(screen.queryByText(/could not be registered/)).not.toBeInTheDocument();
  });

  it('stores the sliders and the switch at once; the gain reaches 200, the output level stops at 100', () => {
    renderTab();
    const [gain, output] = screen.getAllByRole('slider');
    fireEvent.change(gain!, { target: { value: '200' } });
    fireEvent.change(output!, { target: { value: '150' } });
    expect(screen.getByText('Input gain · %200')).toBeInTheDocument();
    expect(useSettingsStore.getState().outputVolume).toBe(100);
    const toggle = screen.getByRole('button', { name: 'Noise suppression' });
    const before = useSettingsStore.getState().noiseSuppressionEnabled;
    fireEvent.click(toggle);
    expect(useSettingsStore.getState().noiseSuppressionEnabled).toBe(!before);
    expect(toggle).toHaveAttribute('aria-pressed', String(!before));
  });

  it('turns Turkish at once when Turkish is chosen', () => {
    renderTab();
    fireEvent.change(screen.getByRole('combobox', { name: 'Interface language' }), { target: { value: 'tr' } });
    expect(screen.getByRole('button', { name: 'Mikrofonu test et' })).toBeInTheDocument();
    expect(screen.getByText('Gürültü engelleme')).toBeInTheDocument();
  });
});
