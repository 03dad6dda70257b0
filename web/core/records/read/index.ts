export * from './shape';
export * from './message';
export * from './server';
export * from './people';
export * from './upload';
