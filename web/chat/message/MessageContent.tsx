// Message text: plain text nodes, mention pills and links. Nothing in it is
// ever read as markup.
import { memo, type MouseEvent } from 'react';
import { useMemberPopoutStore } from '../../core/stores';
import { Label } from '../../core/ui/Label';
import { safeColour, tokenizeMentions, useMentionLookup, type MentionSegment } from '../mentions';
import { InlineLink } from './InlineLink';
import { splitLinks } from './links';

interface MessageContentProps {
  content: string;
  enableMentions?: boolean;
}

function TextWithLinks({ value, prefix }: { value: string; prefix: string }) {
  return (
    <>
      {splitLinks(value, prefix).map((segment) =>
        segment.type === 'url' ? <InlineLink key={segment.key} url={segment.url!} text={segment.value} /> : <span key={segment.key}>{segment.value}</span>,
      )}
    </>
  );
}

function rectOf(element: Element) {
  const { left, top, right, bottom, width, height } = element.getBoundingClientRect();
  return { left, top, right, bottom, width, height };
}

export const MessageContent = memo(function MessageContent({ content, enableMentions = true }: MessageContentProps) {
  const lookup = useMentionLookup(enableMentions ? content : null);
  const segments: MentionSegment[] = enableMentions
    ? tokenizeMentions(content, lookup.members, lookup.roles)
    : [{ type: 'text', value: content, key: 'text:0' }];
  const serverId = lookup.serverId;

  return (
    <>
      {segments.map((segment) => {
        if (segment.type === 'text') return <TextWithLinks key={segment.key} value={segment.value} prefix={segment.key} />;
        const colour = safeColour(segment.colorHex);
        const style = colour ? { color: colour } : undefined;
        if (segment.mentionType === 'role' || !serverId) {
          return (
            <span key={segment.key} className="message-mention-pill is-role" style={style}>
              @<Label text={segment.label} />
            </span>
          );
        }
        const openMentionPopout = (event: MouseEvent<HTMLButtonElement>) => {
          event.preventDefault();
          event.stopPropagation();
          useMemberPopoutStore
            .getState()
            .openPopout({ serverId, userId: segment.id, anchorRect: rectOf(event.currentTarget), source: 'message-mention' });
        };
        return (
          <button key={segment.key} type="button" className="message-mention-pill" style={style} onClick={openMentionPopout}>
            @<Label text={segment.label} />
          </button>
        );
      })}
    </>
  );
});
