import type { NamespaceMessages } from '../../types';
import { paramText } from '../../params';
import { plural } from '../../plural';

// Who is typing under a message list.
export const typing = {
  'typing.one': ({ name }) => `${paramText(name)} is typing...`,
  'typing.two': ({ first, second }) => `${paramText(first)} and ${paramText(second)} are typing...`,
  'typing.many': plural({ one: '{count} person is typing...', other: '{count} people are typing...' }),
} satisfies NamespaceMessages<`typing.${string}`>;
