// A panel that fails while drawing shows its own error state with a way to
// draw it again, instead of taking the whole window down with it.
import { Component, Fragment, type ErrorInfo, type ReactNode } from 'react';
import { useI18n } from '../i18n';
import type { SurfaceName } from './surfaces';
import './panelError.css';

interface PanelErrorBoundaryProps {
  /** Names the panel in the log and in `data-panel`. */
  name: SurfaceName;
  /** Classes of the error state, so it fills the place of the panel. */
  className?: string;
  /** A change (another channel, another tab) draws the panel afresh. */
  resetKey?: unknown;
  children: ReactNode;
}

interface State {
  failed: boolean;
  attempt: number;
}

function PanelErrorState({ name, className, onReload }: { name: SurfaceName; className?: string; onReload: () => void }) {
  const { t } = useI18n();
  return (
    <section className={`panel-error${className ? ` ${className}` : ''}`} role="alert" data-panel={name}>
      <div className="panel-error-card">
        <strong className="panel-error-title">{t('panel.error.title')}</strong>
        <p>{t('panel.error.body')}</p>
        <button type="button" className="primary-button-inline" onClick={onReload}>
          {t('panel.error.reload')}
        </button>
      </div>
    </section>
  );
}

export class PanelErrorBoundary extends Component<PanelErrorBoundaryProps, State> {
  override state: State = { failed: false, attempt: 0 };

  static getDerivedStateFromError(): Partial<State> {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(`[ui] the ${this.props.name} panel failed`, error, info.componentStack);
  }

  override componentDidUpdate(previous: PanelErrorBoundaryProps): void {
    if (this.state.failed && !Object.is(previous.resetKey, this.props.resetKey)) this.reload();
  }

  private readonly reload = () => this.setState((state) => ({ failed: false, attempt: state.attempt + 1 }));

  override render(): ReactNode {
    if (this.state.failed) return <PanelErrorState name={this.props.name} className={this.props.className} onReload={this.reload} />;
    // A new key mounts the panel afresh, with none of the state it failed in.
    return <Fragment key={this.state.attempt}>{this.props.children}</Fragment>;
  }
}
