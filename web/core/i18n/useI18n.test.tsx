import { act, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useSettingsStore } from '../settings/settingsStore';
import { useI18n, type I18n } from './useI18n';

afterEach(() => {
  vi.restoreAllMocks();
  act(() => useSettingsStore.getState().setLocalePreference('system'));
});

function Probe({ seen }: { seen: I18n[] }) {
  const i18n = useI18n();
  seen.push(i18n);
  return <span data-testid="text">{i18n.t('common.cancel')}</span>;
}

describe('useI18n', () => {
  it('follows the preference and the browser language, with a stable translator in between', () => {
    const language = vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-GB');
    const seen: I18n[] = [];
    const { rerender } = render(<Probe seen={seen} />);
    expect(screen.getByTestId('text')).toHaveTextContent('Cancel');
    expect(seen.at(-1)?.locale).toBe('en');

    rerender(<Probe seen={seen} />);
    expect(seen.at(-1)?.t).toBe(seen.at(-2)?.t);

    act(() => seen.at(-1)?.setLocalePreference('tr'));
    expect(screen.getByTestId('text')).toHaveTextContent('İptal');
    expect(useSettingsStore.getState().localePreference).toBe('tr');

    act(() => useSettingsStore.getState().setLocalePreference('system'));
    expect(screen.getByTestId('text')).toHaveTextContent('Cancel');

    language.mockReturnValue('tr-TR');
    act(() => {
      window.dispatchEvent(new Event('languagechange'));
    });
    expect(screen.getByTestId('text')).toHaveTextContent('İptal');
    expect(seen.at(-1)?.localePreference).toBe('system');
  });

  it('listens for language changes once for the page, however many components translate', () => {
    const language = vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-US');
    const add = vi.spyOn(window, 'addEventListener');
    const seen: I18n[] = [];
    const { unmount } = render(
      <>
        {Array.from({ length: 12 }, (_, index) => (
          <Probe key={index} seen={seen} />
        ))}
      </>,
    );
    expect(add.mock.calls.filter(([type]) => type === 'languagechange')).toHaveLength(1);
    // One object and one translator for all of them.
    expect(new Set(seen).size).toBe(1);
    language.mockReturnValue('tr-TR');
    act(() => {
      window.dispatchEvent(new Event('languagechange'));
    });
    expect(screen.getAllByTestId('text').map((element) => element.textContent)).toEqual(Array(12).fill('İptal'));
    unmount();
  });

  it('reads the browser language when it changes, not at every render', () => {
    const language = vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-US');
    const rows = (count: number) => Array.from({ length: count }, (_, index) => <Probe key={index} seen={[]} />);
    const { rerender, unmount } = render(<>{rows(12)}</>);
    const reads = language.mock.calls.length;
    for (let count = 13; count <= 20; count += 1) rerender(<>{rows(count)}</>);
    expect(language.mock.calls.length - reads).toBeLessThan(20);
    language.mockReturnValue('tr-TR');
    act(() => {
      window.dispatchEvent(new Event('languagechange'));
    });
    expect(screen.getAllByTestId('text').map((element) => element.textContent)).toEqual(Array(20).fill('İptal'));
    unmount();
  });

  it('stops listening for language changes when unmounted', () => {
    const remove = vi.spyOn(window, 'removeEventListener');
    const { unmount } = render(<Probe seen={[]} />);
    unmount();
    expect(remove).toHaveBeenCalledWith('languagechange', expect.any(Function));
  });
});

describe('useDocumentLanguage', () => {
  it('puts the chosen language on the root element, so Turkish capitals come out right', async () => {
    const { useDocumentLanguage } = await import('./useDocumentLanguage');
    function Root() {
      useDocumentLanguage();
      return null;
    }
    render(<Root />);
    act(() => useSettingsStore.getState().setLocalePreference('tr'));
    expect(document.documentElement.lang).toBe('tr');
    act(() => useSettingsStore.getState().setLocalePreference('en'));
    expect(document.documentElement.lang).toBe('en');
  });
});
