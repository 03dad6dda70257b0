import type { SameKeysAs } from '../../types';
import { paramText } from '../../params';
import type { typing as en } from '../en/typing';
import { plural } from '../../plural';

export const typing = {
  'typing.one': ({ name }) => `${paramText(name)} yazıyor...`,
  'typing.two': ({ first, second }) => `${paramText(first)} ve ${paramText(second)} yazıyor...`,
  'typing.many': plural({ one: '{count} kişi yazıyor...', other: '{count} kişi yazıyor...' }),
} satisfies SameKeysAs<typeof en>;
