import type { Id, ImageUrl, Presence, UserLabel } from './common';

/** The signed-in user; also kept in localStorage under `user`. */
export interface User {
  id: Id;
  /** Lower-case letters and digits, with single ".", "_" or "-" between them. */
  username: UserLabel;
  displayName: UserLabel;
  email: string;
  avatarUrl: ImageUrl | null;
  status: Presence;
  isPlatformAdmin: boolean;
  allowDirectMessagesFromNonFriends: boolean;
}

/** Answer of register, login, handoff exchange and refresh. */
export interface AuthResponse {
  user: User;
  /** A JWT whose payload carries `exp`. */
  accessToken: string;
  refreshToken: string;
}

/** Body of every error answer of the REST API. */
export interface ApiErrorBody {
  /** Names the error, e.g. `auth.invalid_credentials`; chooses the text shown. */
  code?: string;
  /** Named values for the error text. */
  metadata?: Record<string, unknown>;
  /** In the service's language; never shown to the user. */
  message?: string;
}

export interface LegalDocumentSection {
  title: string;
  paragraphs?: string[];
  bullets?: string[];
}

export interface LegalDocument {
  /** Sent back on registration. */
  slug: string;
  /** Sent back on registration. */
  version: string;
  requiredForRegistration: boolean;
  title: string;
  summary: string;
  /** Date of the current version, shown as its version label. */
  updatedAt: string;
  /** Short label above the title in the reading dialog. */
  eyebrow: string;
  sections: LegalDocumentSection[];
}

/** Answer of the legal catalogue. */
export interface LegalCatalog {
  documents: LegalDocument[];
}

/** What a registration sends back for every required document. */
export interface AcceptedLegalDocument {
  slug: string;
  version: string;
}
