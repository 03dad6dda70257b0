export * from './formatters';
export * from './bidi';
