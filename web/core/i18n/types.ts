/** The two interface languages. */
export type Locale = 'en' | 'tr';

/** The user's language choice; `system` follows the browser language. */
export type LocalePreference = 'system' | Locale;

/** What a text is built around: a label goes in through the label form (`isolateText`), never raw. */
export type MessageParams = Readonly<Record<string, string | number | boolean | null | undefined>>;

/** A text, possibly with `{name}` placeholders, or a function of the parameters. */
export type TextEntry = string | ((params: MessageParams) => string);

/**
 * A text with a count: one form per plural category of the language (as
 * `Intl.PluralRules` names them), chosen by the `count` parameter.
 */
export interface PluralEntry {
  readonly plural: Readonly<Partial<Record<Intl.LDMLPluralRule, TextEntry>>> & { readonly other: TextEntry };
}

/** A dictionary entry: a text, or the forms of a text with a count. */
export type MessageEntry = TextEntry | PluralEntry;

/** The entries of one namespace file, keyed by full dotted keys. */
export type NamespaceMessages<K extends string = string> = Readonly<Record<K, MessageEntry>>;

/** What the Turkish file of a namespace must hold: exactly the keys of its English file. */
export type SameKeysAs<T> = Readonly<Record<keyof T, MessageEntry>>;
