// Carries the command channel over QWebChannel. Calls made before the channel's
// asynchronous handshake has finished are queued, so the page's first script
// can invoke at once.
(() => {
  'use strict';
  const queue = [];
  let bridge = null;
  const transport = {
    windowLabel: window.__QUORVEL_WINDOW_LABEL__,
    onmessage: null,
    send(text, attachments) {
      if (bridge) bridge.post(text, attachments || []);
      else queue.push([text, attachments || []]);
    },
  };
  delete window.__QUORVEL_WINDOW_LABEL__;
  window.__QUORVEL_TRANSPORT__ = transport;
  new QWebChannel(qt.webChannelTransport, (channel) => {
    bridge = channel.objects.bridge;
    bridge.deliver.connect((text) => {
      if (transport.onmessage) transport.onmessage(text);
    });
    for (const [text, attachments] of queue.splice(0)) bridge.post(text, attachments);
    if (painted) bridge.painted();
  });

  // The shell learns when the loaded page has painted: a frame callback runs
  // before a frame is drawn, so the second one runs once the first is on
  // screen. A window that is not shown draws no frame, and says nothing.
  let painted = false;
  const reportPainted = () => {
    if (painted) return;
    painted = true;
    if (bridge) bridge.painted();
  };
  const afterLoad = () => requestAnimationFrame(() => requestAnimationFrame(reportPainted));
  if (document.readyState === 'complete') afterLoad();
  else window.addEventListener('load', afterLoad, { once: true });
})();
