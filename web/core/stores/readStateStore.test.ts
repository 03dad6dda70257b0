import { beforeEach, describe, expect, it } from 'vitest';
import { makeReadState } from '../test/storeFactories';
import { applyReadStateSnapshot, initialReadStateFields, useReadStateStore } from './readStateStore';

const store = () => useReadStateStore.getState();

beforeEach(() => {
  store().reset();
});

describe('read state snapshots', () => {
  it('applyReadStateSnapshot sets non-empty markers, deletes empty ones and never stores a negative count (the count shown stays)', () => {
    let markers = applyReadStateSnapshot(initialReadStateFields(), 'c', makeReadState({
      channelId: 'c',
      unreadCount: 3,
      firstUnreadAt: '2026-01-02T00:00:00Z',
      firstUnreadMessageId: 'm5',
      lastReadAt: '2026-01-01T00:00:00Z',
      lastReadMessageId: 'm4',
    }));
    expect(markers.firstUnreadMessageId.c).toBe('m5');

    markers = applyReadStateSnapshot(markers, 'c', makeReadState({
      channelId: 'c',
      unreadCount: -2,
      firstUnreadMessageId: '',
      lastReadMessageId: 'm9',
    }));
    expect(markers.counts.c).toBe(3);
    expect(markers.firstUnreadMessageId).not.toHaveProperty('c');
    expect(markers.firstUnreadAt).not.toHaveProperty('c');
    expect(markers.lastReadMessageId.c).toBe('m9');
  });

  it('setServerSnapshots applies each given channel\u2019s snapshot or none, and leaves other channels alone', () => {
    store().incrementFromMessage('elsewhere', 'e1', '2026-01-01T00:00:00Z');
    store().incrementFromMessage('without-snapshot', 'w1', '2026-01-01T00:00:00Z');

    store().setServerSnapshots(
      ['with-snapshot', 'without-snapshot'],
      [makeReadState({ channelId: 'with-snapshot', unreadCount: 2, lastReadMessageId: 'm1' }), makeReadState({ channelId: 'not-given', unreadCount: 7 })],
    );

    expect(store().counts).toEqual({ elsewhere: 1, 'without-snapshot': 0, 'with-snapshot': 2 });
    expect(store().firstUnreadMessageId).toEqual({ elsewhere: 'e1' });
    expect(store().lastReadMessageId).toEqual({ 'with-snapshot': 'm1' });
  });

  it('a snapshot that changes no marker keeps the marker maps\u2019 identity', () => {
    store().applySnapshot(makeReadState({ channelId: 'c', unreadCount: 1, lastReadAt: 't' }));
    const before = store();
    store().applySnapshot(makeReadState({ channelId: 'c', unreadCount: 2, lastReadAt: 't' }));
    expect(store().lastReadAt).toBe(before.lastReadAt);
    expect(store().firstUnreadAt).toBe(before.firstUnreadAt);
    expect(store().counts).not.toBe(before.counts);
  });
});

describe('live counting', () => {
  it('incrementFromMessage counts up and records the first unread message only once; clearCount keeps the markers', () => {
    store().incrementFromMessage('c', 'm1', 't1');
    store().incrementFromMessage('c', 'm2', 't2');
    expect(store()).toMatchObject({ counts: { c: 2 }, firstUnreadMessageId: { c: 'm1' }, firstUnreadAt: { c: 't1' } });

    store().clearCount('c');
    expect(store()).toMatchObject({ counts: { c: 0 }, firstUnreadMessageId: { c: 'm1' } });
  });

  it('setViewportState changes nothing when both values are equal', () => {
    store().setViewportState('c', true);
    const before = useReadStateStore.getState();
    store().setViewportState('c', true);
    expect(useReadStateStore.getState()).toBe(before);
    store().setViewportState('c', false);
    expect(store()).toMatchObject({ viewportChannelId: 'c', viewportAtBottom: false });
  });
});
