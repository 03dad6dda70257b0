import { AxiosError, AxiosHeaders, type AxiosResponse } from 'axios';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { useSettingsStore } from '../settings/settingsStore';
import { getApiErrorBody, getApiErrorMessage, toMessageParams, translateApiError } from './apiErrors';

function answered(status: number, data: unknown): AxiosError {
  const config = { headers: new AxiosHeaders() };
  const response: AxiosResponse = { status, statusText: '', data, headers: {}, config };
  return new AxiosError('Request failed', AxiosError.ERR_BAD_RESPONSE, config, {}, response);
}

const unanswered = () => new AxiosError('Network Error', AxiosError.ERR_NETWORK, { headers: new AxiosHeaders() }, {});

beforeEach(() => useSettingsStore.getState().setLocalePreference('en'));
afterEach(() => useSettingsStore.getState().setLocalePreference('system'));

describe('getApiErrorMessage', () => {
  it.each([
    ['a known code', answered(401, { code: 'auth.invalid_credentials', message: 'Bad login' }), 'The username or password is incorrect.'],
    ['a known code, whatever the status', answered(409, { code: 'invites.already_member' }), 'You are already a member of this server.'],
    ['an unknown code', answered(400, { code: 'auth.something_new', message: 'Service text' }), 'Something went wrong.'],
    ['a body without a code', answered(500, { message: 'Internal' }), 'Something went wrong.'],
    ['a code that is not a text', answered(400, { code: 42 }), 'Something went wrong.'],
    ['a code naming an inherited member', answered(400, { code: '__proto__' }), 'Something went wrong.'],
    ['a body that is not an object', answered(502, '<html>Bad gateway</html>'), 'Something went wrong.'],
    ['no answer', unanswered(), 'The server could not be reached. Check your connection and try again.'],
    ['a thrown text', 'boom', 'Something went wrong.'],
    ['a plain error', new Error('boom'), 'Something went wrong.'],
    ['nothing', undefined, 'Something went wrong.'],
    ['an object that looks like an answer', { response: { data: { code: 'invites.expired' } } }, 'This invite has expired.'],
  ])('%s', (_case, error, expected) => {
    expect(getApiErrorMessage(error, 'login.error.generic')).toBe(expected);
  });

  it('defaults the fallback to the unexpected-error text and passes its parameters', () => {
    expect(getApiErrorMessage(new Error('x'))).toBe('An unexpected error occurred.');
    expect(getApiErrorMessage(new Error('x'), 'app.page.blocked', { name: 'Ada' })).toBe('Ada blocked');
  });

  it('never shows the service message', () => {
    const text = getApiErrorMessage(answered(403, { code: 'unknown.code', message: 'Secret service text' }));
    expect(text).not.toContain('Secret');
  });

  it('follows the language', () => {
    useSettingsStore.getState().setLocalePreference('tr');
    expect(getApiErrorMessage(answered(401, { code: 'auth.invalid_credentials' }))).toBe('Kullanıcı adı veya şifre hatalı.');
    expect(getApiErrorMessage(unanswered())).toBe('Sunucuya ulaşılamadı. Bağlantını kontrol edip tekrar dene.');
  });
});

describe('error body and parameters', () => {
  it.each([
    [answered(400, { code: 'a.b' }), { code: 'a.b' }],
    [answered(500, ''), null],
    [answered(500, null), null],
    [unanswered(), null],
    [{ response: { data: { code: 'x' } } }, { code: 'x' }],
    [{ response: {} }, null],
    ['text', null],
    [null, null],
  ])('getApiErrorBody of %#', (error, expected) => {
    expect(getApiErrorBody(error)).toEqual(expected);
  });

  it('keeps numbers and turns other values into text', () => {
    expect(toMessageParams({ limit: 500, name: 'x', ok: true, nothing: null, list: [1, 2] })).toEqual({
      limit: 500,
      name: 'x',
      ok: 'true',
      list: '1,2',
    });
    expect(toMessageParams(undefined)).toEqual({});
    expect(toMessageParams(['a'])).toEqual({});
  });

  it('translates only codes the dictionary holds', () => {
    expect(translateApiError('messages.report_reason_too_long', { max: 500 })).toBe(
      'The report reason must be 500 characters or fewer.',
    );
    expect(translateApiError('messages.unknown')).toBeNull();
    expect(translateApiError(undefined)).toBeNull();
    expect(translateApiError('')).toBeNull();
  });
});
