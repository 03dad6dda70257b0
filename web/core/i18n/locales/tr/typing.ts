import type { SameKeysAs } from '../../types';
import { paramText } from '../../params';
import type { typing as en } from '../en/typing';

export const typing = {
  'typing.one': ({ name }) => `${paramText(name)} yazıyor...`,
  'typing.two': ({ first, second }) => `${paramText(first)} ve ${paramText(second)} yazıyor...`,
  'typing.many': ({ count }) => `${paramText(count, '0')} kişi yazıyor...`,
} satisfies SameKeysAs<typeof en>;
