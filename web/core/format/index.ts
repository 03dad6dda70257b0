export * from './formatters';
export * from './colour';
