import { useId } from 'react';
import { useI18n } from '../i18n';
import { BrandMark } from './BrandMark';
import type { StartupUpdateState } from './updateGate';
import { surfaceProps } from '../ui/surfaces';

interface StartupUpdateScreenProps {
  state: StartupUpdateState;
  onRetry?: () => void;
  onSkip?: () => void;
}

export function StartupUpdateScreen({ state, onRetry, onSkip }: StartupUpdateScreenProps) {
  const { t } = useI18n();
  const titleId = useId();
  const percent = state.progress === null ? null : Math.round(state.progress * 100);

  const title =
    state.phase === 'checking'
      ? t('app.updater.prepareTitle')
      : state.phase === 'error'
        ? t('app.updater.errorTitle')
        : t('app.updater.installingTitle', { version: state.version ?? '' });

  const meta =
    state.phase === 'checking'
      ? t('app.updater.metaChecking')
      : state.phase === 'error'
        ? t('app.updater.metaError')
        : percent === null
          ? t('app.updater.metaPreparing')
          : t('app.updater.metaProgress', { value: percent });

  const showRetry = state.phase === 'error' && onRetry !== undefined;
  const showActions = state.phase === 'error' || onSkip !== undefined;

  return (
    <div className="startup-update-screen" {...surfaceProps('update-gate')}>
      <div className="startup-update-card">
        <BrandMark className="startup-update-logo" />
        <h1 className="startup-update-title" id={titleId}>{title}</h1>
        <p className="startup-update-detail">{state.detail}</p>
        {/* Named by the screen's title; the fill is as long as the value says. */}
        <div
          className="startup-update-progress"
          role="progressbar"
          aria-labelledby={titleId}
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={percent ?? undefined}
          aria-valuetext={meta}
        >
          {percent === null ? (
            <span className="startup-update-progress-fill is-indeterminate" />
          ) : (
            <span className="startup-update-progress-fill" style={{ width: `${percent}%` }} />
          )}
        </div>
        <p className="startup-update-meta">{meta}</p>
        {showActions ? (
          <div className="startup-update-actions">
            {showRetry ? (
              <button type="button" className="primary-button" onClick={onRetry}>
                {t('common.retry')}
              </button>
            ) : null}
            {onSkip ? (
              <button type="button" className="ghost-button" onClick={onSkip}>
                {t('app.updater.skip')}
              </button>
            ) : null}
          </div>
        ) : null}
      </div>
    </div>
  );
}
