// How loud one member plays for the viewer (0 to 200 %), and muting them for
// the viewer alone. It holds no state: the host passes the stored values and
// stores what changes; the voice engine applies them to playback.
import { useId } from 'react';
import { useI18n } from '../../core/i18n';
import '../memberContext.css';
import './memberVolume.css';

interface MemberVolumeControlProps {
  isLocallyMuted: boolean;
  /** 0 to 200; 100 when nothing is stored. */
  volume: number;
  /** Without it, the local-mute row is left out. */
  onLocalMuteToggle?: () => void;
  onVolumeChange: (volume: number) => void;
}

const memberVolumeMin = 0;
const memberVolumeMax = 200;

/** The slider's text as a volume: a base-10 integer, 100 when it is none. */
export function parseVolumeInput(text: string): number {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) ? 100 : value;
}

export function MemberVolumeControl({ isLocallyMuted, volume, onLocalMuteToggle, onVolumeChange }: MemberVolumeControlProps) {
  const { t } = useI18n();
  const titleId = useId();
  const headerId = useId();
  return (
    // A menu holds only items and groups: the slider stands in an item named
    // by the header it shows, in a group with the mute toggle.
    <div className="member-context-volume-group" role="group" aria-labelledby={titleId}>
      <div className="member-context-volume" role="menuitem" aria-labelledby={headerId}>
        <div className="member-context-volume-header" id={headerId}>
          <span id={titleId}>{t('moderation.audio.volume')}</span> <strong>{volume}%</strong>
        </div>
        <input
          type="range"
          className="member-context-volume-slider"
          min={memberVolumeMin}
          max={memberVolumeMax}
          step={1}
          value={volume}
          aria-label={t('moderation.audio.volumeAria')}
          aria-valuetext={`${volume}%`}
          onChange={(event) => onVolumeChange(parseVolumeInput(event.currentTarget.value))}
        />
      </div>
      {onLocalMuteToggle ? (
        <button type="button" role="menuitemcheckbox" aria-checked={isLocallyMuted} className="member-context-item" onClick={onLocalMuteToggle}>
          <span>{t('moderation.audio.localMute')}</span>
          <span className={`member-context-checkbox${isLocallyMuted ? ' is-checked' : ''}`} aria-hidden="true">
            {isLocallyMuted ? '✓' : ''}
          </span>
        </button>
      ) : null}
    </div>
  );
}
