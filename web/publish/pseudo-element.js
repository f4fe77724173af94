// WeChat's editor drops ::before and ::after, so the WeChat copy carries them as real
// elements. This file turns the declarations of one pseudo-element into such an
// element; it reads no page state.

import { cascadeOrder } from './css-rules.js';
import { holdsScriptAddress, removeScripts } from './no-script.js';
import { base64ToText } from '../core/base64.js';

export const SVG_UTF8_URL = /data:image\/svg\+xml;utf8,(.*<\/svg>)/;
export const SVG_BASE64_URL = /data:image\/svg\+xml;base64,([^"'\)]*)["']?\)/;
export const IMAGE_URL = /(?:"|')?(https?[^"'\)]*)(?:"|')?\)/;

// The declarations that reach one pseudo-element, written in cascade order (cascadeOrder,
// css-rules.js) into an ordered map. A property written again moves to the end, so that
// a style text in map order shows what the engine shows (a later shorthand overrides an
// earlier longhand and the other way round); important values keep their flag.
export function pseudoDeclarationMap(entries) {
  const map = new Map();
  for (const [property, value, important] of cascadeOrder(entries)) {
    map.delete(property);
    map.set(property, important ? `${value} !important` : value);
  }
  return map;
}

// A CSS string token's text, escapes decoded; `start` is at the opening quote.
// Returns [text, index after the closing quote].
export function readCssString(value, start) {
  const quote = value[start];
  let text = '';
  let i = start + 1;
  while (i < value.length && value[i] !== quote) {
    if (value[i] !== '\\') {
      text += value[i++];
      continue;
    }
    const hex = /^[0-9a-fA-F]{1,6}\s?/.exec(value.slice(i + 1, i + 8));
    if (hex) {
      const code = parseInt(hex[0], 16);
      text += code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff) ? String.fromCodePoint(code) : '\ufffd';
      i += 1 + hex[0].length;
    } else {
      if (value[i + 1] !== '\n' && i + 1 < value.length) text += value[i + 1];
      i += 2;
    }
  }
  return [text, i + 1];
}

// What a `content` value puts in the pseudo-element: its strings (escapes decoded) and
// attr() values as text, and its url() values; counters and other words add nothing.
// null when the value makes no pseudo-element at all (missing, none or normal).
// Tokens are read in place, and a call found unclosed is not looked for again, so a long
// value costs linear time.
export const CONTENT_NAME = /[-\w]+/y;
export const CONTENT_WORD = /[^\s"'/(]+/y;

// The call (name and argument text) that starts at `start`, with the index after it;
// null when there is none. `state.unclosedFrom`: calls starting before it cannot close.
export function readContentCall(value, start, state) {
  if (start < state.unclosedFrom) return null;
  CONTENT_NAME.lastIndex = start;
  const name = CONTENT_NAME.exec(value);
  if (!name || value[start + name[0].length] !== '(') return null;
  const open = start + name[0].length;
  for (let i = open + 1; i < value.length; i++) {
    const ch = value[i];
    if (ch === ')') return { name: name[0].toLowerCase(), argument: value.slice(open + 1, i), text: value.slice(start, i + 1) };
    if (ch === '"' || ch === "'") {
      const close = value.indexOf(ch, i + 1);
      if (close < 0) break;
      i = close;
    }
  }
  state.unclosedFrom = value.length;
  return null;
}

export function contentParts(value, host) {
  if (typeof value !== 'string') return null;
  const written = value.replace(/\s*!important\s*$/i, '').trim();
  if (written === '' || /^(none|normal)$/i.test(written)) return null;
  const parts = { text: '', urls: [] };
  const state = { unclosedFrom: -1 };
  let i = 0;
  while (i < written.length) {
    const ch = written[i];
    if (ch === '"' || ch === "'") {
      const [text, next] = readCssString(written, i);
      parts.text += text;
      i = next;
      continue;
    }
    // Alternative text for speech follows a slash; it is not shown.
    if (ch === '/') break;
    const call = readContentCall(written, i, state);
    if (call) {
      if (call.name === 'url') parts.urls.push(call.text);
      if (call.name === 'attr' && host) parts.text += host.getAttribute(call.argument.trim().split(/\s/)[0]) || '';
      i += call.text.length;
      continue;
    }
    CONTENT_WORD.lastIndex = i;
    const word = CONTENT_WORD.exec(written);
    if (word) {
      if (/^open-quote$/i.test(word[0])) parts.text += '\u201c';
      if (/^close-quote$/i.test(word[0])) parts.text += '\u201d';
      i += word[0].length;
      continue;
    }
    i += 1;
  }
  return parts;
}

// Whether the engine draws the pseudo-element of this map at all.
export function pseudoElementShown(map, host) {
  return contentParts(map.get('content'), host) !== null;
}

// What the element made of one declaration map holds: a text, or markup in its place,
// then images. Takes out of the map the entries it turns into content: `content` (its
// strings as text; its url() values as below) and every value with "url(": an SVG data
// address becomes markup, an http(s) address an image, and any other address is
// dropped. What stays in the map is the element's inline style (less values that hold a
// script address), led by an inline display when the rules set none (a pseudo-element is
// inline unless told otherwise).
// Throws when an SVG's percent escapes or Base64 text are broken.
export function pseudoElementParts(map, host = null) {
  const parts = { text: '', markup: null, images: [], style: '' };
  const content = contentParts(map.get('content'), host);
  map.delete('content');
  if (content) parts.text = content.text;
  const addresses = (content ? content.urls : []).concat(
    [...map].filter(([, value]) => value.includes('url(')).map(([property, value]) => {
      map.delete(property);
      return value;
    }));
  for (const value of addresses) {
    // Markup replaces whatever the element held so far: its text and earlier images.
    let match;
    if ((match = SVG_UTF8_URL.exec(value))) {
      parts.markup = decodeURIComponent(match[1]);
      parts.images = [];
    } else if ((match = SVG_BASE64_URL.exec(value))) {
      parts.markup = base64ToText(match[1]);
      parts.images = [];
    } else if ((match = IMAGE_URL.exec(value))) {
      parts.images.push(match[1]);
    }
  }
  const style = [...map].filter(([, value]) => !holdsScriptAddress(value))
    .map(([property, value]) => `${property}: ${value}`);
  if (!map.has('display')) style.unshift('display: inline');
  parts.style = style.join('; ');
  return parts;
}

// A `section` standing in for one pseudo-element of `host`.
export function buildPseudoSpan(map, host = null) {
  const parts = pseudoElementParts(map, host);
  const element = document.createElement('section');
  element.textContent = parts.text;
  // The markup comes from the theme's own style sheet, not from the article; it may
  // still hold script, which goes (no-script.js).
  if (parts.markup !== null) element.innerHTML = parts.markup;
  for (const source of parts.images) {
    const image = document.createElement('img');
    image.setAttribute('src', source);
    image.setAttribute('style', 'vertical-align: top;');
    element.appendChild(image);
  }
  if (parts.style) element.setAttribute('style', parts.style);
  removeScripts(element);
  return element;
}
