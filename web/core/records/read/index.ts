export { entries, readAnswer, readOrDrop, RecordMismatch, reportDropped, type Reader } from './shape';
export * from './message';
export * from './server';
export * from './people';
export * from './upload';
