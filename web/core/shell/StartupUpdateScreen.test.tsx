import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { StartupUpdateScreen } from './StartupUpdateScreen';
import { checkingGateState, type StartupUpdateState } from './updateGate';

const downloading = (progress: number | null): StartupUpdateState => ({
  phase: 'downloading',
  version: '0.2.0',
  detail: 'Downloading the update...',
  progress,
  downloadedBytes: 0,
  totalBytes: null,
});

const fill = () => document.querySelector<HTMLElement>('.startup-update-progress-fill')!;

describe('StartupUpdateScreen', () => {
  it.each([
    [0, '0%', '0% completed'],
    [0.004, '0%', '0% completed'],
    [0.426, '43%', '43% completed'],
    [1, '100%', '100% completed'],
  ])('draws a known share of %s as %s', (progress, width, meta) => {
    render(<StartupUpdateScreen state={downloading(progress)} />);
    expect(fill().style.width).toBe(width);
    expect(fill()).not.toHaveClass('is-indeterminate');
    expect(screen.getByText(meta)).toBeInTheDocument();
  });

  it('draws an indeterminate bar while the share is unknown, with no buttons while downloading', () => {
    render(<StartupUpdateScreen state={downloading(null)} />);
    expect(fill()).toHaveClass('is-indeterminate');
    expect(screen.getByText('Preparing download progress')).toBeInTheDocument();
    expect(screen.queryByRole('button')).toBeNull();
  });

  it('offers Retry and Skip in the error phase', () => {
    const onRetry = vi.fn();
    const onSkip = vi.fn();
    render(<StartupUpdateScreen state={{ ...downloading(0.5), phase: 'error', detail: 'failed' }} onRetry={onRetry} onSkip={onSkip} />);
    expect(screen.getByRole('heading')).toHaveTextContent('The update could not be completed');
    expect(screen.getByText('A newer release is mandatory, so it needs to be retried before continuing.')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    fireEvent.click(screen.getByRole('button', { name: 'Skip and continue to the app' }));
    expect(onRetry).toHaveBeenCalledTimes(1);
    expect(onSkip).toHaveBeenCalledTimes(1);
  });

  it('offers only Skip while checking', () => {
    render(<StartupUpdateScreen state={checkingGateState()} onSkip={() => {}} />);
    expect(screen.getByRole('heading')).toHaveTextContent('Preparing Quorvel');
    expect(screen.getAllByRole('button').map((button) => button.textContent)).toEqual(['Skip and continue to the app']);
  });
});
