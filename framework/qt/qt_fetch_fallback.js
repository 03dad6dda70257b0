// Qt 6.4 refuses fetch() for custom schemes while XHR works; same-origin
// fetches of the application's own files go over XHR instead.
(() => {
  'use strict';
  const nativeFetch = window.fetch.bind(window);
  const ownOrigin = window.location.origin;
  const isOwn = (url) => url.origin === ownOrigin && url.protocol !== 'http:' && url.protocol !== 'https:';

  function parseHeaders(text) {
    const headers = new Headers();
    for (const line of text.trim().split(/[\r\n]+/)) {
      const colon = line.indexOf(':');
      if (colon > 0) headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
    }
    return headers;
  }

  window.fetch = function fetch(input, init) {
    const request = input instanceof Request ? input : null;
    const url = new URL(request ? request.url : String(input), document.baseURI);
    if (!isOwn(url)) return nativeFetch(input, init);
    return new Promise((resolve, reject) => {
      const xhr = new XMLHttpRequest();
      xhr.open((init && init.method) || (request && request.method) || 'GET', url.href);
      xhr.responseType = 'arraybuffer';
      const headers = new Headers((init && init.headers) || (request && request.headers) || undefined);
      headers.forEach((value, name) => xhr.setRequestHeader(name, value));
      const signal = (init && init.signal) || (request && request.signal);
      if (signal) signal.addEventListener('abort', () => xhr.abort());
      xhr.onload = () => resolve(new Response(xhr.response, { status: xhr.status || 200, headers: parseHeaders(xhr.getAllResponseHeaders()) }));
      xhr.onerror = () => reject(new TypeError('Failed to fetch'));
      xhr.onabort = () => reject(new DOMException('The operation was aborted.', 'AbortError'));
      xhr.send((init && init.body) || null);
    });
  };
})();
