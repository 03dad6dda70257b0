// INTERIM WORKSPACE: stands in for the full workspace screen (server dock,
// channels, chat, members, friends) until that screen replaces this file. It
// loads the server list, connects the hub, and shows who is signed in with a
// way to log out. Its few labels are plain English on purpose: they go away
// with it.
import { useEffect, useState } from 'react';
import { startSignalR } from '../../chat';
import { serverApi } from '../api';
import { useAuthStore } from '../session';
import { useServerStore } from '../stores';

export function WorkspacePage() {
  const user = useAuthStore((state) => state.user);
  const logout = useAuthStore((state) => state.logout);
  const servers = useServerStore((state) => state.servers);
  const [loadFailed, setLoadFailed] = useState(false);

  useEffect(() => {
    let current = true;
    serverApi
      .getAll()
      .then(
        (list) => {
          if (current) useServerStore.getState().setServers(list);
        },
        () => {
          if (current) setLoadFailed(true);
        },
      )
      // The hub starts whether or not the list came back.
      .finally(() => {
        if (current) void startSignalR().catch(() => undefined);
      });
    return () => {
      current = false;
    };
  }, []);

  return (
    <div className="interim-workspace" data-testid="interim-workspace">
      <div className="interim-workspace-card">
        <span className="section-kicker">Workspace (interim)</span>
        <h1 className="interim-workspace-title">{user?.displayName || user?.username || ''}</h1>
        <p className="interim-workspace-user">@{user?.username ?? ''}</p>
        <h2 className="interim-workspace-heading">Servers</h2>
        {loadFailed ? <p className="field-error">The server list could not be loaded.</p> : null}
        <ul className="interim-workspace-servers">
          {servers.map((server) => (
            <li key={server.id} className="interim-workspace-server">
              {server.name}
            </li>
          ))}
        </ul>
        <button type="button" className="ghost-button" onClick={() => void logout()}>
          Log out
        </button>
      </div>
    </div>
  );
}
