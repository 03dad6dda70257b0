// A channel's topic: a text area that keeps at most 120 characters of any
// input, typed or pasted, with the count of the trimmed text under it.
import { useI18n } from '../../core/i18n';
import { channelTopicMaxLength, cutTopic, topicLength } from './channelTopic';

interface ChannelTopicFieldProps {
  id: string;
  value: string;
  onChange: (topic: string) => void;
}

export function ChannelTopicField({ id, value, onChange }: ChannelTopicFieldProps) {
  const { t } = useI18n();
  return (
    <>
      <label className="field-label" htmlFor={id}>
        {t('channelSidebar.modal.topicLabel')}
      </label>
      <textarea
        id={id}
        className="field-textarea channel-topic-input"
        value={value}
        rows={3}
        maxLength={channelTopicMaxLength}
        placeholder={t('channelSidebar.modal.topicPlaceholder')}
        onChange={(event) => onChange(cutTopic(event.target.value))}
      />
      <span className="field-hint">
        {topicLength(value)}/{channelTopicMaxLength}
      </span>
    </>
  );
}
