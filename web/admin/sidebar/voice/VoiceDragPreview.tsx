// What follows the pointer while a person is dragged to another voice channel.
// Pointer events pass through it, so the rows under it still see the pointer.
import { useLayoutEffect, useRef } from 'react';
import { createPortal } from 'react-dom';
import { avatarInitial } from '../../../core/format';
import { useI18n } from '../../../core/i18n';
import { getMemberDisplayName } from '../../../core/permissions';
import { Label } from '../../../core/ui/Label';
import { useVoiceUsersContext } from './VoiceUsersContext';

export function VoiceDragPreview() {
  const { t } = useI18n();
  const voiceUsers = useVoiceUsersContext();
  const previewRef = useRef<HTMLDivElement>(null);
  const dragged = voiceUsers?.dragging;
  const pointer = voiceUsers?.pointer;
  // Beside the pointer, on its left where the right would leave the window.
  useLayoutEffect(() => {
    const preview = previewRef.current;
    if (!preview || !pointer) return;
    const width = preview.offsetWidth;
    const right = pointer.x + 8;
    preview.style.left = `${right + width > window.innerWidth - 8 ? Math.max(8, pointer.x - 8 - width) : right}px`;
  });
  const member = dragged ? voiceUsers.members.find((entry) => entry.userId === dragged.userId) : undefined;
  if (!pointer || !member) return null;
  const name = getMemberDisplayName(member);
  return createPortal(
    <div ref={previewRef} className="voice-drag-preview dock-shell" style={{ left: pointer.x + 8, top: pointer.y + 8 }} aria-hidden="true">
      <span className="voice-drag-preview-avatar">{avatarInitial(name) || '?'}</span>
      <span className="voice-drag-preview-copy">
        <strong>
          <Label text={name} />
        </strong>
        <span>{t('channelSidebar.preview.voiceDrop')}</span>
      </span>
    </div>,
    document.body,
  );
}
