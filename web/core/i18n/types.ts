/** The two interface languages. */
export type Locale = 'en' | 'tr';

/** The user's language choice; `system` follows the browser language. */
export type LocalePreference = 'system' | Locale;

export const localePreferences: readonly LocalePreference[] = ['system', 'en', 'tr'];

/** What a text is built around: a label goes in through the label form (`isolateText`), never raw. */
export type MessageParams = Readonly<Record<string, string | number | boolean | null | undefined>>;

/** A dictionary entry: a text, possibly with `{name}` placeholders, or a function of the parameters. */
export type MessageEntry = string | ((params: MessageParams) => string);

/** The entries of one namespace file, keyed by full dotted keys. */
export type NamespaceMessages<K extends string = string> = Readonly<Record<K, MessageEntry>>;

/** What the Turkish file of a namespace must hold: exactly the keys of its English file. */
export type SameKeysAs<T> = Readonly<Record<keyof T, MessageEntry>>;
