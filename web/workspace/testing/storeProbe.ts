// What a browser test of the "e2e" build reads and sets in the page itself:
// the stores, and the few composer modules whose state a test puts in
// directly. Loaded only when a test asks for it.
export * as stores from '../../core/stores';
export { useSettingsStore } from '../../core/settings/settingsStore';
export { useUnconfirmedSendStore } from '../../chat/composer/unconfirmedSends';
export { useComposerDraftStore } from '../../chat/composer/draftStore';
