import { useEffect, useRef, useState, type FormEvent } from 'react';
import { authApi, legalApi } from '../api';
import { appVersion } from '../config';
import { getApiErrorMessage, useI18n, type DictionaryKey } from '../i18n';
import type { LegalDocument } from '../records';
import { clearSessionEndedNotice, hasSessionEndedNotice, useAuthStore } from '../session';
import { ModalFrame } from '../ui/ModalFrame';

type Mode = 'login' | 'register';

interface FormFields {
  username: string;
  displayName: string;
  email: string;
  identifier: string;
  password: string;
}

const emptyForm: FormFields = { username: '', displayName: '', email: '', identifier: '', password: '' };

/**
 * Lower-case letters and digits, with single ".", "_" or "-" only between them.
 * The hyphen is escaped: browsers compile the attribute with the `v` flag, where
 * an unescaped "-" at the end of a class is a syntax error and the whole
 * pattern would silently be ignored.
 */
const usernamePattern = '[a-z0-9]+([._\\-]?[a-z0-9]+)*';

const features: ReadonlyArray<{ number: string; title: DictionaryKey; body: DictionaryKey }> = [
  { number: '01', title: 'login.hero.feature.security.title', body: 'login.hero.feature.security.body' },
  { number: '02', title: 'login.hero.feature.chat.title', body: 'login.hero.feature.chat.body' },
  { number: '03', title: 'login.hero.feature.voice.title', body: 'login.hero.feature.voice.body' },
];

/** Sign-in and registration in one card; a stored session replaces this screen. */
export function AuthPage() {
  const { t } = useI18n();
  const setAuth = useAuthStore((state) => state.setAuth);

  const [mode, setMode] = useState<Mode>('login');
  const [form, setForm] = useState<FormFields>(emptyForm);
  const [error, setError] = useState('');
  // Why the session ended, read once: a later visit to this screen shows it no more.
  const [sessionEnded] = useState(hasSessionEndedNotice);
  useEffect(() => clearSessionEndedNotice(), []);
  const [submitting, setSubmitting] = useState(false);
  const [documents, setDocuments] = useState<LegalDocument[]>([]);
  const [legalLoading, setLegalLoading] = useState(false);
  const [legalError, setLegalError] = useState('');
  const [accepted, setAccepted] = useState<Record<string, string>>({});
  const [openSlug, setOpenSlug] = useState<string | null>(null);

  const isRegister = mode === 'register';
  const requiredDocuments = documents.filter((document) => document.requiredForRegistration);
  const openDocument = openSlug ? (requiredDocuments.find((document) => document.slug === openSlug) ?? null) : null;

  // Each catalogue load has a number; leaving registration moves it on, so a
  // late answer of an earlier load is dropped.
  const catalogRequest = useRef(0);
  const loadCatalog = () => {
    const request = ++catalogRequest.current;
    const stillWanted = () => catalogRequest.current === request;
    setLegalLoading(true);
    setLegalError('');
    legalApi
      .getCatalog()
      .then(
        (catalog) => {
          if (stillWanted()) setDocuments(Array.isArray(catalog.documents) ? catalog.documents : []);
        },
        (failure: unknown) => {
          if (stillWanted()) setLegalError(getApiErrorMessage(failure, 'login.error.legalUnavailable'));
        },
      )
      .finally(() => {
        if (stillWanted()) setLegalLoading(false);
      });
  };

  const setField = (name: keyof FormFields, value: string) => setForm((previous) => ({ ...previous, [name]: value }));

  const switchMode = () => {
    const next: Mode = mode === 'login' ? 'register' : 'login';
    setMode(next);
    catalogRequest.current += 1;
    setLegalLoading(false);
    // Documents stay once loaded; after a failure the next switch tries again.
    if (next === 'register' && documents.length === 0) loadCatalog();
    setError('');
    setLegalError('');
    setOpenSlug(null);
    setAccepted({});
    setForm((previous) => ({ ...previous, identifier: previous.identifier || previous.email || previous.username }));
  };

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    setError('');
    setSubmitting(true);
    try {
      let answer;
      if (isRegister) {
        if (legalLoading || requiredDocuments.length === 0) {
          setError(t('login.error.legalLoadingRetry'));
          return;
        }
        if (requiredDocuments.some((document) => accepted[document.slug] !== document.version)) {
          setError(t('login.error.legalAcceptanceRequired'));
          return;
        }
        const displayName = form.displayName.trim();
        answer = await authApi.register({
          username: form.username,
          ...(displayName ? { displayName } : {}),
          email: form.email,
          password: form.password,
          acceptedLegalDocuments: requiredDocuments.map((document) => ({ slug: document.slug, version: document.version })),
        });
      } else {
        answer = await authApi.login({ identifier: form.identifier, password: form.password });
      }
      setAuth(answer.user, answer.accessToken, answer.refreshToken);
    } catch (failure) {
      setError(getApiErrorMessage(failure, 'login.error.generic'));
    } finally {
      setSubmitting(false);
    }
  };

  const toggleAccepted = (document: LegalDocument, checked: boolean) =>
    setAccepted((previous) => {
      const next = { ...previous };
      if (checked) next[document.slug] = document.version;
      else delete next[document.slug];
      return next;
    });

  return (
    <div className="auth-layout">
      <section className="auth-hero">
        <div className="auth-brand">
          <span className="auth-brand-mark" aria-hidden="true">
            QV
          </span>
          <div className="auth-brand-copy">
            <span>{t('login.hero.product')}</span>
            <h1>Quorvel</h1>
          </div>
        </div>
        <div className="auth-hero-copy">
          <strong>{t('login.hero.title')}</strong>
          <p>{t('login.hero.body')}</p>
        </div>
        <div className="auth-feature-grid">
          {features.map((feature) => (
            <div key={feature.number} className="auth-feature">
              <span className="auth-feature-number">{feature.number}</span>
              <strong>{t(feature.title)}</strong>
              <p>{t(feature.body)}</p>
            </div>
          ))}
        </div>
      </section>

      <section className="auth-card">
        <div className="auth-card-head">
          <span className="auth-pill">{isRegister ? t('login.mode.register') : t('login.mode.welcomeBack')}</span>
          <span className="auth-meta">v{appVersion}</span>
        </div>
        <h2 className="auth-card-title" elementtiming="signin">{isRegister ? t('login.title.register') : t('login.title.login')}</h2>
        <p className="auth-card-subtitle">{isRegister ? t('login.subtitle.register') : t('login.subtitle.login')}</p>

        <form className="auth-form" onSubmit={(event) => void submit(event)}>
          {isRegister ? (
            <>
              <label className="field-stack">
                <span className="field-label">{t('login.field.username')}</span>
                <input
                  className="field-input"
                  name="username"
                  type="text"
                  required
                  minLength={3}
                  maxLength={32}
                  pattern={usernamePattern}
                  title={t('login.usernameHint')}
                  placeholder={t('login.placeholder.username')}
                  autoComplete="username"
                  autoCapitalize="none"
                  spellCheck={false}
                  value={form.username}
                  onChange={(event) => setField('username', event.target.value.toLowerCase())}
                />
                <span className="field-hint">{t('login.usernameHint')}</span>
              </label>
              <label className="field-stack">
                <span className="field-label">{t('login.field.displayName')}</span>
                <input
                  className="field-input"
                  name="displayName"
                  type="text"
                  maxLength={64}
                  placeholder={t('login.placeholder.displayName')}
                  autoComplete="nickname"
                  value={form.displayName}
                  onChange={(event) => setField('displayName', event.target.value)}
                />
              </label>
              <label className="field-stack">
                <span className="field-label">{t('login.field.email')}</span>
                <input
                  className="field-input"
                  name="email"
                  type="email"
                  required
                  placeholder={t('login.placeholder.email')}
                  autoComplete="email"
                  value={form.email}
                  onChange={(event) => setField('email', event.target.value)}
                />
              </label>
            </>
          ) : (
            <label className="field-stack">
              <span className="field-label">{t('login.field.identifier')}</span>
              <input
                className="field-input"
                name="identifier"
                type="text"
                required
                placeholder={t('login.placeholder.identifier')}
                autoComplete="username"
                value={form.identifier}
                onChange={(event) => setField('identifier', event.target.value)}
              />
            </label>
          )}
          <label className="field-stack">
            <span className="field-label">{t('login.field.password')}</span>
            <input
              className="field-input"
              name="password"
              type="password"
              required
              minLength={8}
              placeholder={isRegister ? t('login.placeholder.passwordRegister') : t('login.placeholder.passwordLogin')}
              autoComplete={isRegister ? 'new-password' : 'current-password'}
              value={form.password}
              onChange={(event) => setField('password', event.target.value)}
            />
          </label>

          {isRegister ? (
            <div className="auth-legal-panel">
              <div className="auth-legal-panel-header">
                <strong>{t('login.legal.title')}</strong>
                <span>{t('login.legal.subtitle')}</span>
              </div>
              {legalLoading ? <span className="field-hint">{t('login.legal.loading')}</span> : null}
              {!legalLoading && requiredDocuments.length > 0 ? (
                <ul className="auth-legal-list">
                  {requiredDocuments.map((document) => (
                    <li key={document.slug} className="auth-legal-item">
                      <input
                        type="checkbox"
                        aria-label={document.title}
                        checked={accepted[document.slug] === document.version}
                        onChange={(event) => toggleAccepted(document, event.target.checked)}
                      />
                      <div className="auth-legal-item-copy">
                        <strong>{document.title}</strong>
                        <span>{document.summary}</span>
                        <span className="auth-legal-item-version">{t('login.legal.version', { value: document.updatedAt })}</span>
                      </div>
                      <button type="button" className="ghost-button-inline" onClick={() => setOpenSlug(document.slug)}>
                        {t('login.legal.open')}
                      </button>
                    </li>
                  ))}
                </ul>
              ) : null}
              {legalError ? <p className="field-error">{legalError}</p> : null}
            </div>
          ) : null}

          {error ? (
            <p className="field-error" role="alert">
              {error}
            </p>
          ) : sessionEnded ? (
            <p className="field-error" role="status">
              {t('login.notice.sessionEnded')}
            </p>
          ) : null}
          <button type="submit" className="primary-button" disabled={submitting}>
            {submitting ? t('login.submit.loading') : isRegister ? t('login.submit.register') : t('login.submit.login')}
          </button>
        </form>

        <p className="auth-toggle">
          {isRegister ? t('login.switch.loginPrefix') : t('login.switch.registerPrefix')}
          <button type="button" className="text-link-button" onClick={switchMode}>
            {isRegister ? t('login.switch.loginAction') : t('login.switch.registerAction')}
          </button>
        </p>
      </section>

      {openDocument ? (
        <ModalFrame surface="legal-document" className="auth-legal-modal-shell" label={openDocument.title} onClose={() => setOpenSlug(null)}>
          <div className="modal-header auth-legal-modal-header">
            <span className="auth-pill">{openDocument.eyebrow}</span>
            <h2>{openDocument.title}</h2>
            <p>
              {openDocument.summary}
              <br />
              {t('login.legal.version', { value: openDocument.updatedAt })}
            </p>
          </div>
          <div className="auth-legal-modal-body">
            {(openDocument.sections ?? []).map((section, index) => (
              <div key={`${index}:${section.title}`} className="modal-card auth-legal-modal-card">
                <h3>{section.title}</h3>
                {(section.paragraphs ?? []).map((paragraph, paragraphIndex) => (
                  <p key={paragraphIndex}>{paragraph}</p>
                ))}
                {section.bullets && section.bullets.length > 0 ? (
                  <ul className="auth-legal-modal-list">
                    {section.bullets.map((bullet, bulletIndex) => (
                      <li key={bulletIndex}>{bullet}</li>
                    ))}
                  </ul>
                ) : null}
              </div>
            ))}
          </div>
          <div className="modal-actions">
            <button type="button" className="ghost-button" onClick={() => setOpenSlug(null)}>
              {t('common.close')}
            </button>
          </div>
        </ModalFrame>
      ) : null}
    </div>
  );
}
