import { beforeEach, describe, expect, it } from 'vitest';
import { useExternalLinkStore } from './externalLinkStore';
import { useMemberPopoutStore, type MemberPopoutRequest } from './memberPopoutStore';
import { useProfileModalStore } from './profileModalStore';
import { useWorkspaceStore, type DirectContact } from './workspaceStore';

const contact: DirectContact = {
  userId: 'u',
  username: 'u',
  displayName: 'U',
  avatarUrl: null,
  status: 'online',
  directConversationId: null,
  friendsSince: null,
  isFriend: false,
  sharedServers: [],
  sharedServerLabel: 'No shared server',
};

beforeEach(() => {
  useWorkspaceStore.getState().reset();
  useMemberPopoutStore.setState({ popout: null });
  useProfileModalStore.setState({ profile: null });
  useExternalLinkStore.setState({ pendingLink: null });
});

describe('workspace selections', () => {
  it('each selection clears the others, so at most one is set', () => {
    const store = () => useWorkspaceStore.getState();
    store().setSelectedConversationId('c1');
    store().setSelectedDirectContact(contact);
    expect(store()).toMatchObject({ selectedDirectContact: contact, selectedConversationId: null, selectedFriendId: null });

    store().setSelectedConversationId('c2');
    expect(store()).toMatchObject({ selectedDirectContact: null, selectedConversationId: 'c2' });

    store().setSelectedFriendId('f');
    expect(store()).toMatchObject({ selectedFriendId: 'f', selectedConversationId: null, selectedDirectContact: null });
  });

  it('reset returns to the server workspace with nothing selected', () => {
    useWorkspaceStore.getState().setActiveWorkspace('friends');
    useWorkspaceStore.getState().setSelectedConversationId('c');
    useWorkspaceStore.getState().reset();
    expect(useWorkspaceStore.getState()).toMatchObject({ activeWorkspace: 'server', selectedConversationId: null });
  });
});

describe('request stores', () => {
  const anchorRect = { left: 1, top: 2, right: 3, bottom: 4, width: 2, height: 2 };

  it('a second popout replaces the open request; close clears it', () => {
    const first: MemberPopoutRequest = { serverId: 's', userId: 'a', anchorRect, source: 'member-list' };
    const second: MemberPopoutRequest = { serverId: 's', userId: 'b', anchorRect, source: 'message-author' };
    useMemberPopoutStore.getState().openPopout(first);
    useMemberPopoutStore.getState().openPopout(second);
    expect(useMemberPopoutStore.getState().popout).toBe(second);
    useMemberPopoutStore.getState().closePopout();
    expect(useMemberPopoutStore.getState().popout).toBeNull();
  });

  it('the profile request opens and closes', () => {
    useProfileModalStore.getState().openProfile({ userId: 'u', serverId: null });
    expect(useProfileModalStore.getState().profile).toEqual({ userId: 'u', serverId: null });
    useProfileModalStore.getState().closeProfile();
    expect(useProfileModalStore.getState().profile).toBeNull();
  });

  it.each([
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['not a url', false],
    ['https://example.test/a', true],
    ['http://example.test', true],
  ])('a pending link %s is held: %s', (url, held) => {
    useExternalLinkStore.getState().requestLinkOpen({ title: null, url, host: null });
    expect(useExternalLinkStore.getState().pendingLink?.url ?? null).toBe(held ? url : null);
  });

  it('a new link replaces the pending one; clear removes it', () => {
    const store = useExternalLinkStore.getState();
    store.requestLinkOpen({ title: 'A', url: 'https://a.test', host: 'a.test' });
    store.requestLinkOpen({ title: 'B', url: 'https://b.test', host: 'b.test' });
    expect(useExternalLinkStore.getState().pendingLink?.title).toBe('B');
    store.clearPendingLink();
    expect(useExternalLinkStore.getState().pendingLink).toBeNull();
  });
});
