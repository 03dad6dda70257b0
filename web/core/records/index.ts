export * from './common';
export * from './account';
export * from './server';
export * from './voice';
export * from './message';
export * from './conversation';
export * from './upload';
export * from './read';
