// The page-side runtime of the command channel, injected into the main frame
// before any page script runs. It needs a transport object on
// window.__QUORVEL_TRANSPORT__ ({windowLabel, send(text), onmessage}) that the
// backend installs just before it.
(() => {
  'use strict';
  if (window.__QUORVEL__) return;
  const transport = window.__QUORVEL_TRANSPORT__;
  if (!transport) return;
  try { delete window.__QUORVEL_TRANSPORT__; } catch (_) { /* non-configurable */ }

  let nextRequest = 1;
  let nextCallback = 1;
  const pending = new Map();
  const callbacks = new Map();

  // Byte arguments travel as base64: a JSON list of numbers is six times larger
  // and very slow to parse for a file.
  function bytesToBase64(bytes) {
    let binary = '';
    const step = 0x8000;
    for (let i = 0; i < bytes.length; i += step) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + step));
    }
    return btoa(binary);
  }

  function encodeValue(_key, value) {
    if (value instanceof Uint8Array) return { $bytes: bytesToBase64(value) };
    if (value instanceof ArrayBuffer) return { $bytes: bytesToBase64(new Uint8Array(value)) };
    if (ArrayBuffer.isView(value)) {
      return { $bytes: bytesToBase64(new Uint8Array(value.buffer, value.byteOffset, value.byteLength)) };
    }
    return value;
  }

  function transformCallback(callback, once = false) {
    const id = nextCallback++;
    callbacks.set(id, { callback, once });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  class Channel {
    constructor(onmessage) {
      this.onmessage = typeof onmessage === 'function' ? onmessage : () => {};
      this.id = transformCallback((message) => this.onmessage(message));
    }
    toJSON() {
      return { $channel: this.id };
    }
  }

  function invoke(cmd, args = {}) {
    return new Promise((resolve, reject) => {
      let text;
      try {
        text = JSON.stringify({ id: nextRequest, cmd: String(cmd), args: args ?? {} }, encodeValue);
      } catch (error) {
        reject(error);
        return;
      }
      pending.set(nextRequest, { resolve, reject });
      nextRequest += 1;
      transport.send(text);
    });
  }

  transport.onmessage = (text) => {
    let message;
    try {
      message = JSON.parse(text);
    } catch (_) {
      return;
    }
    if (typeof message.reply === 'number') {
      const request = pending.get(message.reply);
      if (!request) return;
      pending.delete(message.reply);
      if (message.ok) request.resolve(message.value);
      else request.reject(message.value);
    } else if (typeof message.callback === 'number') {
      const entry = callbacks.get(message.callback);
      if (!entry) return;
      if (entry.once) callbacks.delete(message.callback);
      entry.callback(message.payload);
    }
  };

  Object.defineProperty(window, '__QUORVEL__', {
    value: Object.freeze({
      windowLabel: String(transport.windowLabel),
      invoke,
      transformCallback,
      unregisterCallback,
      Channel,
    }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
