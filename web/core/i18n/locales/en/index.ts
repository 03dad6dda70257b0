// One line per namespace. The Turkish index lists the same namespaces.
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
