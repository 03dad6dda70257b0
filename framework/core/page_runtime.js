// The page-side runtime of the command channel, injected into the main frame
// before any page script runs. It needs a transport object on
// window.__QUORVEL_TRANSPORT__ ({windowLabel, send(text, attachments), onmessage}) that the
// backend installs just before it.
(() => {
  'use strict';
  if (window.__QUORVEL__) return;
  const transport = window.__QUORVEL_TRANSPORT__;
  if (!transport) return;
  try { delete window.__QUORVEL_TRANSPORT__; } catch (_) { /* non-configurable */ }

  // The shell answers by number, and an answer or callback message meant for the
  // page before a reload can still arrive after it. Numbers start at a random
  // point per page load, so such a message finds nothing here instead of
  // settling a request of this page. Both stay well below 2^53.
  const randomStart = () => 1 + Math.floor(Math.random() * 2 ** 52);
  let nextRequest = randomStart();
  let nextCallback = randomStart();
  const pending = new Map();
  const callbacks = new Map();

  // Byte arguments travel as base64: a JSON list of numbers is six times larger
  // and very slow to parse for a file. Encoded into ASCII bytes in one pass,
  // which is several times faster than building a binary string for btoa.
  const alphabet = new TextEncoder().encode('ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/');
  const ascii = new TextDecoder();
  function bytesToBase64(bytes) {
    const out = new Uint8Array(Math.ceil(bytes.length / 3) * 4);
    const whole = bytes.length - (bytes.length % 3);
    let o = 0;
    for (let i = 0; i < whole; i += 3) {
      const n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
      out[o++] = alphabet[n >> 18];
      out[o++] = alphabet[(n >> 12) & 63];
      out[o++] = alphabet[(n >> 6) & 63];
      out[o++] = alphabet[n & 63];
    }
    const rest = bytes.length - whole;
    if (rest) {
      const n = (bytes[whole] << 16) | (rest === 2 ? bytes[whole + 1] << 8 : 0);
      out[o++] = alphabet[n >> 18];
      out[o++] = alphabet[(n >> 12) & 63];
      out[o++] = rest === 2 ? alphabet[(n >> 6) & 63] : 61;
      out[o++] = 61;
    }
    return ascii.decode(out);
  }

  // Binary values go beside the JSON text as attachments, so the shell never
  // has to scan them as JSON strings; the text refers to them by index.
  function encodeArgs(message) {
    const attachments = [];
    const text = JSON.stringify(message, (_key, value) => {
      let bytes = null;
      if (value instanceof Uint8Array) bytes = value;
      else if (value instanceof ArrayBuffer) bytes = new Uint8Array(value);
      else if (ArrayBuffer.isView(value)) bytes = new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
      if (!bytes) return value;
      attachments.push(bytesToBase64(bytes));
      return { $bytes: attachments.length - 1 };
    });
    return { text, attachments };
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
      let encoded;
      try {
        encoded = encodeArgs({ id: nextRequest, cmd: String(cmd), args: args ?? {} });
      } catch (error) {
        reject(error);
        return;
      }
      pending.set(nextRequest, { resolve, reject });
      nextRequest += 1;
      transport.send(encoded.text, encoded.attachments);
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
    } else if (typeof message.unreadable === 'string') {
      // A message of this page the shell could not read, so nothing answers it.
      globalThis.console?.error(`The shell dropped a message it could not read: ${message.unreadable}`);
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
