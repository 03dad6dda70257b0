export * from './common';
export * from './account';
export * from './server';
export * from './voice';
export * from './message';
export * from './conversation';
export * from './upload';
export * from './notification';
// The readers, too, are imported from here only.
export * from './read/shape';
export * from './read/message';
export * from './read/server';
export * from './read/people';
export * from './read/upload';
export * from './read/notification';
