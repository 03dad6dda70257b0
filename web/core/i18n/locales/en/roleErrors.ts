import type { NamespaceMessages } from '../../types';

// What the service answers when a role change is refused.
export const roleErrors = {
  'errors.api.roles.forbidden': 'You may not manage the roles of this server.',
  'errors.api.roles.hierarchy': 'This role ranks at or above your highest role.',
  'errors.api.roles.permission_escalation': 'You cannot grant a permission you do not have.',
  'errors.api.roles.name_required': 'Enter a role name.',
  'errors.api.roles.name_too_long': 'A role name has at most 64 characters.',
  'errors.api.roles.not_found': 'The role could not be found.',
  'errors.api.roles.default_role_locked': 'The default role cannot be deleted.',
} satisfies NamespaceMessages<`errors.api.roles.${string}`>;
