import type { Handler } from '../core.js';
import { ApiError, bodyObject, isObject, ok } from '../http.js';
import { hashPassword, verifyPassword } from '../passwords.js';
import { platformBanError } from '../sessions.js';
import { findUserByIdentifier, newId } from '../records/state.js';
import type { UserRecord } from '../records/state.js';
import { nowIso } from '../core.js';
import { checkNameCharacters } from '../text/nameRules.js';

const usernamePattern = /^[a-z0-9]+([._-]?[a-z0-9]+)*$/;
const emailPattern = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;
const minPasswordLength = 8;
export const maxDisplayNameLength = 64;

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function credentialRequired(what: string): ApiError {
  return new ApiError(400, 'auth.credential_required', `${what} is required.`);
}

const register: Handler = (ctx) => {
  const body = bodyObject(ctx.body);
  const state = ctx.core.state;
  const username = text(body.username).trim().toLowerCase();
  const email = text(body.email).trim();
  const password = text(body.password);
  const displayName = text(body.displayName).trim() || username;

  if (username.length < 3 || username.length > 32 || !usernamePattern.test(username)) {
    throw new ApiError(400, 'auth.username_invalid', 'The username does not meet the rules.');
  }
  if (!emailPattern.test(email)) throw new ApiError(400, 'auth.email_invalid', 'The email address is not valid.');
  if (password.length < minPasswordLength) {
    throw new ApiError(400, 'auth.credential_required', `The password needs at least ${minPasswordLength} characters.`);
  }
  if (displayName.length > maxDisplayNameLength) {
    throw new ApiError(400, 'auth.display_name_invalid', `The display name may have at most ${maxDisplayNameLength} characters.`);
  }
  checkNameCharacters(displayName);

  const accepted = Array.isArray(body.acceptedLegalDocuments) ? body.acceptedLegalDocuments : [];
  const acceptedVersions = new Map<string, string>();
  for (const entry of accepted) {
    if (isObject(entry) && typeof entry.slug === 'string' && typeof entry.version === 'string') {
      acceptedVersions.set(entry.slug, entry.version);
    }
  }
  const missing = state.legalDocuments.filter(
    (doc) => doc.requiredForRegistration && acceptedVersions.get(doc.slug) !== doc.version,
  );
  if (missing.length > 0) {
    throw new ApiError(400, 'auth.legal_documents_required', 'The current required agreements must be accepted.', {
      documents: missing.map((doc) => doc.slug).join(', '),
    });
  }

  for (const user of state.users.values()) {
    if (user.username === username) throw new ApiError(409, 'auth.username_taken', 'That username is already taken.');
    if (user.email.toLowerCase() === email.toLowerCase()) {
      throw new ApiError(409, 'auth.email_taken', 'That email address is already in use.');
    }
  }

  const user: UserRecord = {
    id: newId(),
    username,
    displayName,
    email,
    avatarUrl: null,
    status: 'offline',
    isPlatformAdmin: false,
    allowDirectMessagesFromNonFriends: true,
    isBot: false,
    passwordHash: hashPassword(password),
    createdAt: nowIso(ctx.core),
  };
  state.users.set(user.id, user);
  return ok(ctx.core.sessions.issue(user));
};

// Wrong credentials are a 400, not a 401: a 401 means "your session has expired".
const login: Handler = (ctx) => {
  const body = bodyObject(ctx.body);
  const identifier = text(body.identifier).trim();
  const password = text(body.password);
  if (!identifier) throw credentialRequired('A username or email');
  if (!password) throw credentialRequired('A password');
  const user = findUserByIdentifier(ctx.core.state, identifier);
  if (!user || !verifyPassword(password, user.passwordHash)) {
    throw new ApiError(400, 'auth.invalid_credentials', 'The username or password is incorrect.');
  }
  const ban = platformBanError(ctx.core.state, user.id);
  if (ban) throw ban;
  return ok(ctx.core.sessions.issue(user));
};

const exchangeHandoff: Handler = (ctx) => {
  const code = text(bodyObject(ctx.body).code).trim();
  if (!code) throw new ApiError(400, 'auth.handoff_code_required', 'A handoff code is required.');
  const user = ctx.core.sessions.exchangeHandoff(code);
  const ban = platformBanError(ctx.core.state, user.id);
  if (ban) throw ban;
  return ok(ctx.core.sessions.issue(user));
};

const refresh: Handler = (ctx) => {
  const token = text(bodyObject(ctx.body).token).trim();
  if (!token) throw credentialRequired('A refresh token');
  return ok(ctx.core.sessions.refresh(token));
};

const legalCatalog: Handler = (ctx) => ok({ documents: ctx.core.state.legalDocuments });

export const authHandlers: Record<string, Handler> = {
  'POST /api/auth/register': register,
  'POST /api/auth/login': login,
  'POST /api/auth/handoff/exchange': exchangeHandoff,
  'POST /api/auth/refresh': refresh,
  'GET /api/legal/catalog': legalCatalog,
};
