// The audio tab of the user settings: language, voice mode and the
// push-to-talk shortcut, microphone and speaker, levels and noise suppression.
// Every control writes the settings store at once.
import { useEffect, useRef, useState } from 'react';
import { useI18n, type LocalePreference } from '../../core/i18n';
import { defaultPushToTalkShortcut, useSettingsStore } from '../../core/settings/settingsStore';
import { resetPushToTalkShortcut } from '../pushToTalk';
import { captureShortcut, formatShortcutLabel } from '../shortcutCapture';
import { refreshAudioDevices, type AudioDeviceLists } from './audioDevices';
import { MicTestMeter } from './MicTestMeter';
import { ToggleSwitch } from '../../core/ui/ToggleSwitch';
import './audioSettings.css';

/** The test's own microphone request may have granted the labels meanwhile. */
const refreshAfterTestMs = 900;

const localeOptions: ReadonlyArray<LocalePreference> = ['system', 'tr', 'en'];

const emptyLists: AudioDeviceLists = { inputs: [], outputs: [] };

const toNumber = (value: string) => Number(value);

export function AudioSettingsTab() {
  const { t, localePreference, setLocalePreference } = useI18n();
  const settings = useSettingsStore();
  const [lists, setLists] = useState<AudioDeviceLists>(emptyLists);
  const [testing, setTesting] = useState(false);
  const [pending, setPending] = useState(false);
  const [capturing, setCapturing] = useState(false);
  const [captureError, setCaptureError] = useState<string | null>(null);
  const captureButton = useRef<HTMLButtonElement>(null);
  const pushToTalk = settings.voiceActivationMode === 'push-to-talk';

  useEffect(() => {
    let open = true;
    const refresh = () => {
      if (open) void refreshAudioDevices({ setPending: (value) => open && setPending(value), setLists: (value) => open && setLists(value) });
    };
    refresh();
    const devices = typeof navigator !== 'undefined' ? navigator.mediaDevices : undefined;
    devices?.addEventListener?.('devicechange', refresh);
    return () => {
      open = false;
      devices?.removeEventListener?.('devicechange', refresh);
    };
  }, []);

  useEffect(() => {
    if (!testing) return;
    let open = true;
    const timer = setTimeout(() => {
      void refreshAudioDevices({ setPending: (value) => open && setPending(value), setLists: (value) => open && setLists(value) });
    }, refreshAfterTestMs);
    return () => {
      open = false;
      clearTimeout(timer);
    };
  }, [testing]);

  // Leaving push-to-talk ends a capture and clears its error, whoever changed the mode.
  const [shownMode, setShownMode] = useState(pushToTalk);
  if (shownMode !== pushToTalk) {
    setShownMode(pushToTalk);
    if (!pushToTalk) {
      setCapturing(false);
      setCaptureError(null);
    }
  }

  useEffect(() => {
    if (!capturing) return;
    captureButton.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
      const result = captureShortcut(event);
      if (result.shortcut) {
        useSettingsStore.getState().setPushToTalkShortcut(result.shortcut);
        setCapturing(false);
        setCaptureError(null);
        return;
      }
      setCaptureError(result.error);
      const plainEscape = event.key === 'Escape' && !event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey;
      if (plainEscape) setCapturing(false);
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [capturing]);

  const registrationHint =
    captureError ??
    (settings.pushToTalkRegistrationStatus === 'registered'
      ? t('settings.audio.pushToTalkRegistered')
      : settings.pushToTalkRegistrationStatus === 'unsupported' ||
          (settings.pushToTalkRegistrationStatus === 'error' && settings.pushToTalkRegistrationError)
        ? settings.pushToTalkRegistrationError
        : null);

  const deviceLabel = (device: MediaDeviceInfo, key: 'settings.audio.deviceLabelMic' | 'settings.audio.deviceLabelSpeaker') =>
    device.label.trim() || t(key, { id: device.deviceId.slice(0, 8) });

  return (
    <div className="settings-tab audio-settings-tab">
      <header className="modal-header">
        <span className="section-kicker">{t('settings.audio.kicker')}</span>
        <h2>{t('settings.audio.title')}</h2>
        <p>{t('settings.audio.subtitle')}</p>
      </header>
      <div className="settings-scroll">
        <section className="settings-section">
          <div className="settings-section-header">
            <strong>{t('settings.audio.localeTitle')}</strong>
            <span>{t('settings.audio.localeSubtitle')}</span>
          </div>
          <label className="settings-field">
            <span className="field-label">{t('settings.audio.localeLabel')}</span>
            <select className="field-select" value={localePreference} onChange={(event) => setLocalePreference(event.target.value as LocalePreference)}>
              {localeOptions.map((option) => (
                <option key={option} value={option}>
                  {t(`settings.audio.locale.${option}`)}
                </option>
              ))}
            </select>
          </label>
        </section>

        <section className="settings-section">
          <div className="settings-section-header">
            <strong>{t('settings.audio.voiceModeTitle')}</strong>
            <span>{t('settings.audio.voiceModeSubtitle')}</span>
          </div>
          <div className="settings-button-row">
            <button
              type="button"
              className={pushToTalk ? 'ghost-button-inline' : 'primary-button-inline'}
              onClick={() => settings.setVoiceActivationMode('open-mic')}
            >
              {t('settings.audio.voiceMode.openMic')}
            </button>
            <button
              type="button"
              className={pushToTalk ? 'primary-button-inline' : 'ghost-button-inline'}
              onClick={() => settings.setVoiceActivationMode('push-to-talk')}
            >
              {t('settings.audio.voiceMode.pushToTalk')}
            </button>
          </div>
          {pushToTalk ? (
            <div className="settings-shortcut">
              <span className="field-label">{t('settings.audio.pushToTalkLabel')}</span>
              <div className="settings-button-row">
                <button
                  ref={captureButton}
                  type="button"
                  className={`ghost-button-inline settings-shortcut-capture${capturing ? ' is-active' : ''}`}
                  onClick={() => {
                    setCaptureError(null);
                    setCapturing(true);
                  }}
                  onBlur={() => setCapturing(false)}
                >
                  {capturing ? t('settings.audio.pushToTalkCapture') : formatShortcutLabel(settings.pushToTalkShortcut)}
                </button>
                <button type="button" className="ghost-button-inline" onClick={() => void resetPushToTalkShortcut()}>
                  {t('settings.audio.pushToTalkReset')}
                </button>
              </div>
              <p className="settings-hint">{t('settings.audio.pushToTalkDefaultHint', { value: formatShortcutLabel(defaultPushToTalkShortcut) })}</p>
              {registrationHint ? <p className="settings-hint settings-shortcut-status">{registrationHint}</p> : null}
            </div>
          ) : null}
        </section>

        <section className="settings-section">
          <div className="settings-section-header settings-toggle-row">
            <div className="settings-section-heading">
              <strong>{t('settings.audio.inputTitle')}</strong>
              <span>{t('settings.audio.inputSubtitle')}</span>
            </div>
            <button type="button" className={`ghost-button-inline${testing ? ' is-active' : ''}`} onClick={() => setTesting((value) => !value)}>
              {testing ? t('settings.audio.stopMicTest') : t('settings.audio.testMic')}
            </button>
          </div>
          <label className="settings-field">
            <span className="field-label">{t('settings.audio.inputDevice')}</span>
            <select className="field-select" value={settings.micDeviceId ?? ''} onChange={(event) => settings.setMicDeviceId(event.target.value || null)}>
              <option value="">{t('common.default')}</option>
              {lists.inputs.map((device) => (
                <option key={device.deviceId} value={device.deviceId}>
                  {deviceLabel(device, 'settings.audio.deviceLabelMic')}
                </option>
              ))}
            </select>
          </label>
          {pending ? (
            <p className="settings-hint">{t('settings.audio.inputAccessPending')}</p>
          ) : lists.inputs.length === 0 ? (
            <p className="settings-hint">{t('settings.audio.inputMissing')}</p>
          ) : null}
          <MicTestMeter deviceId={settings.micDeviceId} active={testing} />
          <label className="settings-field">
            <span className="field-label">{t('settings.audio.inputGain', { value: settings.inputGain })}</span>
            <input className="range-input" type="range" min={0} max={200} value={settings.inputGain} onChange={(event) => settings.setInputGain(toNumber(event.target.value))} />
          </label>
        </section>

        <section className="settings-section">
          <div className="settings-section-header">
            <strong>{t('settings.audio.outputTitle')}</strong>
            <span>{t('settings.audio.outputSubtitle')}</span>
          </div>
          <label className="settings-field">
            <span className="field-label">{t('settings.audio.outputDevice')}</span>
            <select className="field-select" value={settings.outputDeviceId ?? ''} onChange={(event) => settings.setOutputDeviceId(event.target.value || null)}>
              <option value="">{t('common.default')}</option>
              {lists.outputs.map((device) => (
                <option key={device.deviceId} value={device.deviceId}>
                  {deviceLabel(device, 'settings.audio.deviceLabelSpeaker')}
                </option>
              ))}
            </select>
          </label>
          <label className="settings-field">
            <span className="field-label">{t('settings.audio.outputGain', { value: settings.outputVolume })}</span>
            <input className="range-input" type="range" min={0} max={100} value={settings.outputVolume} onChange={(event) => settings.setOutputVolume(toNumber(event.target.value))} />
          </label>
        </section>

        <section className="settings-section">
          <div className="settings-section-header">
            <strong>{t('settings.audio.roomEffectsTitle')}</strong>
            <span>{t('settings.audio.roomEffectsSubtitle')}</span>
          </div>
          <label className="settings-field">
            <span className="field-label">{t('settings.audio.roomEffectsVolume', { value: settings.roomSoundEffectsVolume })}</span>
            <input
              className="range-input"
              type="range"
              min={0}
              max={100}
              value={settings.roomSoundEffectsVolume}
              onChange={(event) => settings.setRoomSoundEffectsVolume(toNumber(event.target.value))}
            />
          </label>
        </section>

        <section className="settings-section">
          <div className="settings-section-header settings-toggle-row">
            <div className="settings-section-heading">
              <strong>{t('settings.audio.noiseSuppressionTitle')}</strong>
              <span>{t('settings.audio.noiseSuppressionSubtitle')}</span>
            </div>
            <ToggleSwitch
              on={settings.noiseSuppressionEnabled}
              label={t('settings.audio.noiseSuppressionTitle')}
              onToggle={() => settings.setNoiseSuppressionEnabled(!settings.noiseSuppressionEnabled)}
            />
          </div>
        </section>
      </div>
    </div>
  );
}
