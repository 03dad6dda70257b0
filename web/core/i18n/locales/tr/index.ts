// One line per namespace, the same list as the English index.
export { common } from './common';
export { app } from './app';
export { login } from './login';
export { errors } from './errors';
export { presence } from './presence';
export { externalLink } from './externalLink';
export { serverPermissions } from './serverPermissions';
export { members } from './members';
export { notifications } from './notifications';
export { social } from './social';
export { standIn } from './standIn';
export { profile } from './profile';
export { voice } from './voice';
