// The benchmark's reference: a plain React 19 list of the client's rows, as
// an application would write it with @tanstack/react-virtual and zustand.
// It draws the client's own row markup with the client's stylesheets, loads
// the channel's newest page and appends what the hub's `NewMessage` brings;
// it follows the bottom the usual way, by scrolling to the last index after
// each new message. Nothing else: no read state, no hub groups but the
// channel's, no checks of the records.
import { HubConnectionBuilder, LogLevel } from '@microsoft/signalr';
import { useVirtualizer } from '@tanstack/react-virtual';
import { memo, useEffect, useRef } from 'react';
import { createRoot } from 'react-dom/client';
import { create } from 'zustand';

export interface ReferenceSetup {
  apiOrigin: string;
  token: string;
  channelId: string;
  /** The stylesheets the client's page has applied. */
  stylesheets: string[];
  /** Where the client's list sits in its window. */
  box: { left: number; top: number; width: number; height: number };
}

interface Row {
  id: string;
  channelId: string;
  authorId: string;
  authorDisplayName: string;
  content: string;
  createdAt: string;
}

interface RowStore {
  rows: Row[];
  setRows: (rows: Row[]) => void;
  append: (row: Row) => void;
}

const useRows = create<RowStore>((set) => ({
  rows: [],
  setRows: (rows) => set({ rows }),
  append: (row) => set((state) => (state.rows.some((held) => held.id === row.id) ? state : { rows: [...state.rows, row] })),
}));

const groupGapMs = 300_000;
const startsGroup = (rows: Row[], index: number) =>
  index === 0 || rows[index - 1]!.authorId !== rows[index]!.authorId || Date.parse(rows[index]!.createdAt) - Date.parse(rows[index - 1]!.createdAt) > groupGapMs;
const timeFormat = new Intl.DateTimeFormat('en-US', { hour: '2-digit', minute: '2-digit' });

// The client's row markup, element for element.
const ReferenceRow = memo(function ReferenceRow({ row, header }: { row: Row; header: boolean }) {
  const time = timeFormat.format(new Date(row.createdAt));
  return (
    <div className={`message-row ${header ? 'has-header' : 'is-continuation'}`} data-message-id={row.id} role="article" tabIndex={-1}>
      <div className={`message-side ${header ? 'has-avatar' : 'is-time'}`}>
        {header ? (
          <button type="button" className="message-avatar is-clickable" aria-label={row.authorDisplayName}>
            {row.authorDisplayName.slice(0, 1).toUpperCase()}
          </button>
        ) : (
          <span className="message-time-compact">{time}</span>
        )}
      </div>
      <div className="message-main">
        {header ? (
          <div className="message-header">
            <div className="message-author-line">
              <button type="button" className="message-author-button">
                <bdi className="message-author">{row.authorDisplayName}</bdi>
              </button>
              <span className="message-time">{time}</span>
            </div>
          </div>
        ) : null}
        <div className="message-bubble">
          <div className="message-content">
            <span>{row.content}</span>
          </div>
          <div className="message-reaction-tray-shell is-anchor-only" />
        </div>
      </div>
    </div>
  );
});

function ReferenceList({ box }: { box: ReferenceSetup['box'] }) {
  const rows = useRows((state) => state.rows);
  const scroller = useRef<HTMLDivElement | null>(null);
  const stick = useRef(true);
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scroller.current,
    estimateSize: (index) => (startsGroup(rows, index) ? 56 : 26),
    getItemKey: (index) => rows[index]!.id,
    overscan: 12,
    paddingStart: 12,
    paddingEnd: 8,
  });
  useEffect(() => {
    if (stick.current && rows.length > 0) virtualizer.scrollToIndex(rows.length - 1, { align: 'end' });
  }, [rows.length, virtualizer]);
  return (
    <div
      ref={scroller}
      className="message-stream"
      style={{ position: 'fixed', ...box }}
      onScroll={(event) => {
        const element = event.currentTarget;
        stick.current = element.scrollHeight - element.scrollTop - element.clientHeight < 120;
      }}
    >
      <div style={{ position: 'relative', width: '100%', height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((item) => (
          <div key={item.key} className="message-slot" data-index={item.index} ref={virtualizer.measureElement} style={{ transform: `translateY(${item.start}px)` }}>
            <ReferenceRow row={rows[item.index]!} header={startsGroup(rows, item.index)} />
          </div>
        ))}
      </div>
    </div>
  );
}

async function start(setup: ReferenceSetup) {
  await Promise.all(
    setup.stylesheets.map(
      (href) =>
        new Promise((loaded) => {
          const link = Object.assign(document.createElement('link'), { rel: 'stylesheet', href });
          link.onload = link.onerror = loaded;
          document.head.append(link);
        }),
    ),
  );
  const headers = { authorization: `Bearer ${setup.token}` };
  const page = (await (await fetch(`${setup.apiOrigin}/api/channels/${setup.channelId}/messages?limit=50`, { headers })).json()) as { messages: Row[] };
  useRows.getState().setRows(page.messages);
  createRoot(document.getElementById('root')!).render(<ReferenceList box={setup.box} />);
  const hub = new HubConnectionBuilder()
    .withUrl(`${setup.apiOrigin}/hubs/chat`, { accessTokenFactory: () => setup.token })
    .configureLogging(LogLevel.Warning)
    .build();
  // Held by the benchmark while another page is measured, it hears nothing for that long.
  hub.serverTimeoutInMilliseconds = 120_000;
  hub.on('NewMessage', (row: Row) => {
    if (row.channelId === setup.channelId) useRows.getState().append(row);
  });
  await hub.start();
  await hub.invoke('JoinChannel', setup.channelId);
  document.body.dataset.ready = 'true';
}

void start((window as unknown as { __referenceSetup: ReferenceSetup }).__referenceSetup);
