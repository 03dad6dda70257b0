import type { AcceptedLegalDocument } from '../../records';
import { readAuthResponse, readLegalCatalog } from '../../records';
import { sendAndRead } from '../client';
import { routes } from '../routes';

export interface RegisterBody {
  username: string;
  /** Left out when empty. */
  displayName?: string;
  email: string;
  password: string;
  acceptedLegalDocuments: AcceptedLegalDocument[];
}

export interface LoginBody {
  /** A username or an e-mail address. */
  identifier: string;
  password: string;
}

export const authApi = {
  register: (body: RegisterBody) => {
    const { displayName, ...rest } = body;
    const payload = displayName && displayName.trim() !== '' ? { ...rest, displayName } : rest;
    return sendAndRead(readAuthResponse, routes.authApi.register, {}, { body: payload });
  },
  login: (body: LoginBody) => sendAndRead(readAuthResponse, routes.authApi.login, {}, { body }),
  exchangeHandoff: (code: string) => sendAndRead(readAuthResponse, routes.authApi.exchangeHandoff, {}, { body: { code } }),
};

export const legalApi = {
  getCatalog: () => sendAndRead(readLegalCatalog, routes.legalApi.getCatalog),
};
