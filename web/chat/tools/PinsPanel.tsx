// The channel's pinned messages in a side panel; a click jumps to one.
import { Pin, RefreshCw } from 'lucide-react';
import { useEffect, useState } from 'react';
import { messageApi } from '../../core/api';
import { getApiErrorMessage, useI18n } from '../../core/i18n';
import { entries, readChannelMessage, type Message } from '../../core/records';
import { ChatToolPanel, ChatToolState } from './ChatToolPanel';
import { PinnedMessageItem } from './PinnedMessageItem';

interface PinsPanelProps {
  channelId: string;
  open: boolean;
  refreshToken: number;
  onClose: () => void;
}

const pinList = entries(readChannelMessage, 'pin');

/** The pins of an answer: a list, or one held under `messages` or `items`; a pin that does not fit is left out. */
function pinsOf(answer: unknown): Message[] {
  if (Array.isArray(answer)) return pinList(answer, '');
  if (answer && typeof answer === 'object') {
    const { messages, items } = answer as { messages?: unknown; items?: unknown };
    if (Array.isArray(messages)) return pinList(messages, 'messages');
    if (Array.isArray(items)) return pinList(items, 'items');
  }
  return [];
}

export function PinsPanel({ channelId, open, refreshToken, onClose }: PinsPanelProps) {
  const { t } = useI18n();
  // Every opening loads again, as does a new channel or a pin change.
  const [openings, setOpenings] = useState(0);
  const [wasOpen, setWasOpen] = useState(false);
  if (open !== wasOpen) {
    setWasOpen(open);
    if (open) setOpenings((count) => count + 1);
  }
  const requestKey = `${channelId}|${refreshToken}|${openings}`;
  const [answer, setAnswer] = useState<{ key: string; pins: Message[]; error: string | null } | null>(null);
  const loading = open && answer?.key !== requestKey;
  const pins = answer?.pins ?? [];
  const error = loading ? null : (answer?.error ?? null);

  useEffect(() => {
    if (!open) return;
    let current = true;
    messageApi.getPins(channelId).then(
      (reply) => {
        if (current) setAnswer({ key: requestKey, pins: pinsOf(reply), error: null });
      },
      (failure: unknown) => {
        if (current) setAnswer({ key: requestKey, pins: [], error: getApiErrorMessage(failure, 'chat.pinsLoadFailed') });
      },
    );
    // An answer that arrives after the panel closed or the inputs changed is dropped.
    return () => {
      current = false;
    };
  }, [channelId, open, requestKey]);

  if (!open) return null;
  return (
    <ChatToolPanel
      surface="pinned-messages"
      className="is-pins"
      label={t('chat.pins.panelTitle')}
      kicker={t('chat.pins.kicker')}
      title={t('chat.pins.panelTitle')}
      counter={loading ? t('common.loading') : t('chat.pins.count', { count: pins.length })}
      closeLabel={t('chat.pins.closeAria')}
      onClose={onClose}
    >
      {loading ? (
        <ChatToolState icon={<RefreshCw size={18} aria-hidden="true" />} text={t('chat.pins.loading')} />
      ) : error ? (
        <ChatToolState title={t('chat.pins.errorTitle')} text={error} />
      ) : pins.length === 0 ? (
        <ChatToolState icon={<Pin size={18} aria-hidden="true" />} text={t('chat.pins.empty')} />
      ) : (
        pins.map((message) => <PinnedMessageItem key={message.id} message={message} onClose={onClose} t={t} />)
      )}
    </ChatToolPanel>
  );
}
