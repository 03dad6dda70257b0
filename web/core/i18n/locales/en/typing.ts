import type { NamespaceMessages } from '../../types';
import { paramText } from '../../params';

// Who is typing under a message list.
export const typing = {
  'typing.one': ({ name }) => `${paramText(name)} is typing...`,
  'typing.two': ({ first, second }) => `${paramText(first)} and ${paramText(second)} are typing...`,
  'typing.many': ({ count }) => `${paramText(count, '0')} people are typing...`,
} satisfies NamespaceMessages<`typing.${string}`>;
