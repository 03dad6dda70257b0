export { clampBetween } from './popoutPlacement';
