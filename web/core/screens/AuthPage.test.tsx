import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { AxiosError, AxiosHeaders } from 'axios';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { AuthResponse, LegalCatalog, LegalDocument } from '../records';
import { useAuthStore } from '../session';
import { useSettingsStore } from '../settings/settingsStore';
import { AuthPage } from './AuthPage';

const api = vi.hoisted(() => ({
  login: vi.fn(),
  register: vi.fn(),
  getCatalog: vi.fn(),
}));

vi.mock('../api', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../api')>()),
  authApi: { login: api.login, register: api.register, exchangeHandoff: vi.fn() },
  legalApi: { getCatalog: api.getCatalog },
}));

function legalDoc(overrides: Partial<LegalDocument> = {}): LegalDocument {
  return {
    slug: 'terms',
    version: '2026-01',
    requiredForRegistration: true,
    title: 'Terms of use',
    summary: 'What you agree to.',
    updatedAt: '2026-01-05',
    eyebrow: 'Legal',
    sections: [{ title: 'Scope', paragraphs: ['First paragraph.'], bullets: ['One point'] }],
    ...overrides,
  };
}

const answer: AuthResponse = {
  user: {
    id: 'u1',
    username: 'sky.blue',
    displayName: 'Sky',
    email: 'sky@quorvel.test',
    avatarUrl: null,
    status: 'online',
    isPlatformAdmin: false,
    allowDirectMessagesFromNonFriends: true,
  },
  accessToken: 'access',
  refreshToken: 'refresh',
};

function apiError(status: number, data: unknown): AxiosError {
  const config = { headers: new AxiosHeaders() };
  return new AxiosError('Request failed', 'ERR_BAD_REQUEST', config, {}, { status, statusText: '', data, headers: {}, config });
}

const submitButton = () => {
  const button = document.querySelector<HTMLButtonElement>('button[type=submit]');
  if (!button) throw new Error('no submit button');
  return button;
};

async function openRegistration(catalog: LegalCatalog | Promise<LegalCatalog>) {
  api.getCatalog.mockReturnValue(Promise.resolve(catalog));
  const user = userEvent.setup();
  render(<AuthPage />);
  await user.click(screen.getByRole('button', { name: 'Register' }));
  return user;
}

async function fillRegistration(user: ReturnType<typeof userEvent.setup>, displayName = '') {
  await user.type(screen.getByPlaceholderText('skyblue'), 'Sky.Blue');
  if (displayName) await user.type(screen.getByPlaceholderText('Alex'), displayName);
  await user.type(screen.getByPlaceholderText('you@quorvel.app'), 'sky@quorvel.test');
  await user.type(screen.getByPlaceholderText('At least 8 characters'), 'password1');
}

beforeEach(() => {
  localStorage.clear();
  useAuthStore.setState({ user: null, isAuthenticated: false });
  api.login.mockReset();
  api.register.mockReset();
  api.getCatalog.mockReset();
});

afterEach(() => {
  vi.restoreAllMocks();
});

describe('AuthPage sign-in', () => {
  it('signs in and stores the session', async () => {
    api.login.mockResolvedValue(answer);
    const user = userEvent.setup();
    render(<AuthPage />);
    expect(screen.getByText('Welcome back')).toBeInTheDocument();
    expect(screen.getByText('v0.1.5')).toBeInTheDocument();
    await user.type(screen.getByPlaceholderText('skyblue or you@quorvel.app'), 'alice');
    await user.type(screen.getByPlaceholderText('Enter your password'), 'alice-password');
    await user.click(submitButton());
    await waitFor(() => expect(useAuthStore.getState().isAuthenticated).toBe(true));
    expect(api.login).toHaveBeenCalledWith({ identifier: 'alice', password: 'alice-password' });
    expect(localStorage.getItem('accessToken')).toBe('access');
  });

  it.each([
    ['a known code shows its own text', apiError(400, { code: 'auth.invalid_credentials', message: 'Kullanıcı adı hatalı' }), 'The username or password is incorrect.'],
    ['an unknown code shows the generic text', apiError(500, { code: 'server.exploded', message: 'Stack trace here' }), 'Something went wrong.'],
    ['no answer shows the network text', new AxiosError('Network Error', 'ERR_NETWORK'), 'The server could not be reached. Check your connection and try again.'],
  ])('%s, never the service message', async (_name, failure, text) => {
    let reject: (error: unknown) => void = () => {};
    api.login.mockReturnValue(new Promise((_resolve, rejectWith) => (reject = rejectWith)));
    const user = userEvent.setup();
    render(<AuthPage />);
    await user.type(screen.getByPlaceholderText('skyblue or you@quorvel.app'), 'alice');
    await user.type(screen.getByPlaceholderText('Enter your password'), 'wrong-password');
    await user.click(submitButton());
    expect(submitButton()).toBeDisabled();
    expect(submitButton()).toHaveTextContent('Continuing...');
    reject(failure);
    expect(await screen.findByRole('alert')).toHaveTextContent(text);
    expect(screen.queryByText(/Kullanıcı adı hatalı|Stack trace/)).not.toBeInTheDocument();
    expect(submitButton()).toBeEnabled();
    expect(useAuthStore.getState().isAuthenticated).toBe(false);
  });
});

describe('AuthPage after a session ended', () => {
  it.each([
    ['en', 'Your session ended. Sign in again.'],
    ['tr', 'Oturumunuz sona erdi. Yeniden giriş yapın.'],
  ] as const)('says why once, in %s', (locale, text) => {
    useSettingsStore.getState().setLocalePreference(locale);
    sessionStorage.setItem('quorvel.session.ended', 'refused');
    const { unmount } = render(<AuthPage />);
    expect(screen.getByRole('status')).toHaveTextContent(text);
    unmount();
    render(<AuthPage />);
    expect(screen.queryByText(text)).not.toBeInTheDocument();
    useSettingsStore.getState().setLocalePreference('en');
  });
});

describe('AuthPage registration', () => {
  it('lower-cases the user name as typed and validates it with the pattern', async () => {
    const user = await openRegistration({ documents: [legalDoc()] });
    const field = screen.getByPlaceholderText<HTMLInputElement>('skyblue');
    await user.type(field, 'Sky.Blue');
    expect(field.value).toBe('sky.blue');
    expect(field.checkValidity()).toBe(true);
    // jsdom checks the pattern; the length limits below are checked by the browser while typing,
    // so a name too short for them still fits the pattern.
    for (const [value, mismatch] of [
      ['sky..blue', true],
      ['sky-', true],
      ['ab', false],
    ] as const) {
      fireEvent.change(field, { target: { value } });
      expect(field.validity.patternMismatch, value).toBe(mismatch);
    }
    expect(field).toHaveAttribute('minlength', '3');
    expect(field).toHaveAttribute('maxlength', '32');
  });

  it('sends the required documents with their versions and leaves out a blank display name', async () => {
    api.register.mockResolvedValue(answer);
    const user = await openRegistration({
      documents: [legalDoc(), legalDoc({ slug: 'privacy', version: '3', title: 'Privacy' }), legalDoc({ slug: 'extra', requiredForRegistration: false, title: 'Optional' })],
    });
    expect(await screen.findByText('Privacy')).toBeInTheDocument();
    expect(screen.queryByText('Optional')).not.toBeInTheDocument();
    await fillRegistration(user, '   ');
    await user.click(screen.getByRole('checkbox', { name: 'Terms of use' }));
    await user.click(submitButton());
    expect(await screen.findByRole('alert')).toHaveTextContent('You must accept every current agreement to complete registration.');
    expect(api.register).not.toHaveBeenCalled();

    await user.click(screen.getByRole('checkbox', { name: 'Privacy' }));
    await user.click(submitButton());
    await waitFor(() => expect(api.register).toHaveBeenCalledTimes(1));
    expect(api.register).toHaveBeenCalledWith({
      username: 'sky.blue',
      email: 'sky@quorvel.test',
      password: 'password1',
      acceptedLegalDocuments: [
        { slug: 'terms', version: '2026-01' },
        { slug: 'privacy', version: '3' },
      ],
    });
    await waitFor(() => expect(useAuthStore.getState().isAuthenticated).toBe(true));
  });

  it('refuses registration while no required document is loaded', async () => {
    const user = await openRegistration({ documents: [legalDoc({ requiredForRegistration: false })] });
    await fillRegistration(user);
    await user.click(submitButton());
    expect(await screen.findByRole('alert')).toHaveTextContent('Please try again while the agreements are loading.');
    expect(api.register).not.toHaveBeenCalled();
  });

  it('shows a failed catalogue and loads it again on the next switch into registration', async () => {
    api.getCatalog.mockRejectedValueOnce(apiError(503, { code: 'nope' }));
    const user = userEvent.setup();
    render(<AuthPage />);
    await user.click(screen.getByRole('button', { name: 'Register' }));
    expect(await screen.findByText('Agreements could not be loaded.')).toBeInTheDocument();
    api.getCatalog.mockResolvedValueOnce({ documents: [legalDoc()] });
    await user.click(screen.getByRole('button', { name: 'Sign in' }));
    await user.click(screen.getByRole('button', { name: 'Register' }));
    expect(await screen.findByText('Terms of use')).toBeInTheDocument();
    expect(api.getCatalog).toHaveBeenCalledTimes(2);
  });

  it('drops a catalogue that arrives after leaving registration', async () => {
    let deliver: (catalog: LegalCatalog) => void = () => {};
    const user = await openRegistration(new Promise<LegalCatalog>((resolve) => (deliver = resolve)));
    expect(screen.getByText('Loading agreements...')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'Sign in' }));
    deliver({ documents: [legalDoc()] });
    await Promise.resolve();
    api.getCatalog.mockResolvedValueOnce({ documents: [legalDoc({ title: 'Fresh terms' })] });
    await user.click(screen.getByRole('button', { name: 'Register' }));
    expect(await screen.findByText('Fresh terms')).toBeInTheDocument();
  });

  it('carries the e-mail into an empty identifier when switching to sign-in', async () => {
    const user = await openRegistration({ documents: [legalDoc()] });
    await user.type(screen.getByPlaceholderText('skyblue'), 'skyblue');
    await user.type(screen.getByPlaceholderText('you@quorvel.app'), 'sky@quorvel.test');
    await user.click(screen.getByRole('button', { name: 'Sign in' }));
    expect(screen.getByPlaceholderText('skyblue or you@quorvel.app')).toHaveValue('sky@quorvel.test');
  });

  it('keeps the reading dialog open on clicks inside and closes it from the backdrop', async () => {
    const user = await openRegistration({ documents: [legalDoc()] });
    await user.click(await screen.findByRole('button', { name: 'Open text' }));
    const dialog = screen.getByRole('dialog', { name: 'Terms of use' });
    expect(dialog).toHaveTextContent('First paragraph.');
    expect(dialog).toHaveTextContent('One point');
    await user.click(screen.getByText('First paragraph.'));
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    await user.click(dialog.parentElement as HTMLElement);
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });
});
