// The signed-in user's avatar: an upload session into the local bucket, the
// completion that makes an uploaded object the avatar, and its removal.
import type { Handler } from '../core.js';
import { me } from '../core.js';
import { ApiError, bodyObject, ok } from '../http.js';
import { publicUser } from '../sessions.js';
import { newId } from '../records/state.js';
import { bucketOf, keySegmentOf, maxAvatarBytes, objectUrl } from '../storage/objectStore.js';
import { originOf, presignedSession, uploadRequestOf } from './attachments.js';
import { publishProfileUpdate } from './users.js';

const avatarTypes = ['image/png', 'image/jpeg', 'image/webp'];

function avatarPrefix(userId: string): string {
  return `avatars/${userId}/`;
}

const createAvatarUploadSession: Handler = (ctx) => {
  const user = me(ctx);
  const file = uploadRequestOf(
    ctx.body,
    maxAvatarBytes,
    () => new ApiError(400, 'users.avatar_too_large', 'An avatar may be at most 8 MB.', { maxSizeBytes: maxAvatarBytes }),
  );
  if (!avatarTypes.includes(file.contentType)) {
    throw new ApiError(400, 'users.avatar_type_invalid', 'An avatar must be a PNG, JPEG or WebP image.');
  }
  return ok(
    presignedSession(ctx, {
      objectKey: `${avatarPrefix(user.id)}${newId()}/${keySegmentOf(file.fileName)}`,
      channelId: '',
      uploaderId: user.id,
      fileName: file.fileName,
      contentType: file.contentType,
      maxSize: file.size,
    }),
  );
};

const completeAvatarUpload: Handler = (ctx) => {
  const user = me(ctx);
  const key = bodyObject(ctx.body).objectKey;
  const object = typeof key === 'string' ? bucketOf(ctx.core.state).objects.get(key) : undefined;
  // Only an object this user uploaded as an avatar may become one.
  if (!object || object.uploaderId !== user.id || !object.objectKey.startsWith(avatarPrefix(user.id))) {
    throw new ApiError(400, 'users.avatar_not_uploaded', 'The avatar was not uploaded.');
  }
  user.avatarUrl = objectUrl(originOf(ctx), object.objectKey);
  publishProfileUpdate(ctx, user);
  return ok(publicUser(user));
};

const deleteAvatar: Handler = (ctx) => {
  const user = me(ctx);
  if (user.avatarUrl !== null) {
    user.avatarUrl = null;
    publishProfileUpdate(ctx, user);
  }
  return ok(publicUser(user));
};

export const avatarHandlers: Record<string, Handler> = {
  'POST /api/users/me/avatar/upload-session': createAvatarUploadSession,
  'POST /api/users/me/avatar/complete': completeAvatarUpload,
  'DELETE /api/users/me/avatar': deleteAvatar,
};
