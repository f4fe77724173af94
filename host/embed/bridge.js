// Injected at document start into the top frame of every Tavrin window.
// Defines the frozen `window.tavrin` object through which pages reach the host,
// and turns elements marked `data-tavrin-drag-region` into window drag handles.
(() => {
  'use strict';

  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tavrin;
  if (!handler) return;
  // The host answers only calls that carry this view's token, which the host
  // writes into this script: frames post through this function, never on their own.
  const token = '%BRIDGE_TOKEN%';
  const postMessage = handler.postMessage.bind(handler);
  const post = (message) => postMessage({ op: message.op, args: message.args, token });

  // Binary arguments travel as Base64 text, the only form JSON can carry compactly.
  const toBase64 = (bytes) => {
    let binary = '';
    const chunk = 0x8000;
    for (let i = 0; i < bytes.length; i += chunk) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + chunk));
    }
    return btoa(binary);
  };

  const encode = (value) => {
    if (value instanceof ArrayBuffer) return { $base64: toBase64(new Uint8Array(value)) };
    if (ArrayBuffer.isView(value)) {
      return { $base64: toBase64(new Uint8Array(value.buffer, value.byteOffset, value.byteLength)) };
    }
    if (Array.isArray(value)) return value.map(encode);
    if (value !== null && typeof value === 'object') {
      const out = {};
      for (const key of Object.keys(value)) out[key] = encode(value[key]);
      return out;
    }
    return value;
  };

  const fromBase64 = (text) => {
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
    return bytes;
  };

  // Every answer arrives as the JSON text the host wrote, so records keep the
  // order the host built them in (database rows list their columns in query
  // order). httpFetch's binary data arrives as Base64 text and reaches the page
  // as a Uint8Array of the body's bytes.
  const decode = (op, list, text) => {
    const value = typeof text === 'string' ? JSON.parse(text) : text;
    const options = list[1];
    if (op === 'httpFetch' && options && options.responseType === 'binary'
        && value && typeof value.data === 'string') {
      value.data = fromBase64(value.data);
    }
    return value;
  };

  // Failures always reach the page as plain text.
  const reason = (error) => {
    if (typeof error === 'string') return error;
    if (error && typeof error.message === 'string') return error.message;
    return String(error);
  };

  const call = (op, args) => {
    const list = Array.prototype.slice.call(args);
    while (list.length > 0 && list[list.length - 1] === undefined) list.pop();
    let sent;
    try {
      sent = post({ op, args: encode(list) });
    } catch (error) {
      return Promise.reject(reason(error));
    }
    return Promise.resolve(sent).then((text) => {
      let value;
      try {
        value = decode(op, list, text);
      } catch (error) {
        throw `the answer to ${op} could not be read: ${reason(error)}`;
      }
      return value === undefined ? null : value;
    }, (error) => { throw reason(error); });
  };

  // The host writes in the names of the operations its bridge answers.
  const operations = JSON.parse('%BRIDGE_OPERATIONS%');
  const bridge = {};
  for (const op of operations) {
    bridge[op] = function () { return call(op, arguments); };
  }
  Object.defineProperty(window, 'tavrin', {
    value: Object.freeze(bridge), writable: false, configurable: false, enumerable: true,
  });

  // Window dragging. A press on a drag region only arms the drag; the window
  // moves once the pointer has travelled a few pixels with the button held, so
  // a plain click still reaches the page's own handlers.
  const DRAG_THRESHOLD = 3;
  const CONTROLS = 'button, a, input, select, textarea, [contenteditable], [data-tavrin-no-drag]';

  const dragRegion = (target) => {
    if (!(target instanceof Element)) return null;
    const region = target.closest('[data-tavrin-drag-region]');
    if (!region) return null;
    // Controls inside a region (window buttons in a title bar) keep working.
    const control = target.closest(CONTROLS);
    if (control && control !== region && region.contains(control)) return null;
    return region;
  };

  let armed = null;
  window.addEventListener('mousedown', (event) => {
    armed = event.button === 0 && dragRegion(event.target)
      ? { x: event.screenX, y: event.screenY } : null;
  }, true);
  window.addEventListener('mousemove', (event) => {
    if (!armed) return;
    if ((event.buttons & 1) === 0) { armed = null; return; }
    if (Math.abs(event.screenX - armed.x) > DRAG_THRESHOLD || Math.abs(event.screenY - armed.y) > DRAG_THRESHOLD) {
      armed = null;
      post({ op: 'startWindowDrag', args: [] }).catch(() => {});
    }
  }, true);
  window.addEventListener('mouseup', () => { armed = null; }, true);
  window.addEventListener('dblclick', (event) => {
    if (event.button === 0 && dragRegion(event.target)) call('toggleMaximizeWindow', []).catch(() => {});
  }, true);
})();
