export * from './formatters';
export * from './colour';
export * from './label';
