import type { NamespaceMessages } from '../../types';

// What the service answers when a role change is refused.
export const roleErrors = {
  'errors.api.moderation.role_forbidden': 'You may not manage the roles of this server.',
  'errors.api.moderation.role_hierarchy': 'This role ranks at or above your highest role.',
  'errors.api.moderation.role_permission_escalation': 'You cannot grant or take away a permission you do not have.',
  'errors.api.moderation.role_name_required': 'Enter a role name.',
  'errors.api.moderation.role_name_too_long': 'A role name has at most 64 characters.',
  'errors.api.moderation.role_not_found': 'The role could not be found.',
  'errors.api.moderation.default_role_locked': 'The default role cannot be deleted.',
} satisfies NamespaceMessages<`errors.api.moderation.${string}`>;
