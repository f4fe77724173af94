// Images that the article names by file path: relative to the folder of the Markdown
// file the user opened, absolute ("/…") or as file addresses ("file://…"). The host
// serves such a file under the program's own origin at "/local-image" followed by its
// absolute path, after checking that it is a readable image file; the page only
// works out which path an address means.

import { bridge } from '../utils.js';
import { base64DataAddress } from './base64.js';
import { STORED_KEYS } from './stored-keys.js';

export const localImagePrefix = '/local-image';

// ---------------------------------------------------------------------------
// The folder of the Markdown file the article came from, kept with the article.

export const articleFolderKey = STORED_KEYS.lastArticleFolder;

// The absolute folder, or null for an article that did not come from a file.
export function getArticleFolder() {
  const folder = localStorage.getItem(articleFolderKey);
  return folder && folder.startsWith('/') ? folder : null;
}

export function setArticleFolder(folder) {
  try {
    if (typeof folder === 'string' && folder.startsWith('/')) localStorage.setItem(articleFolderKey, folder);
    else localStorage.removeItem(articleFolderKey);
  } catch (error) {
    console.warn('Could not store the article folder:', error);
  }
}

// The folder holding the file at an absolute path.
export function folderOfPath(path) {
  if (typeof path !== 'string' || !path.startsWith('/')) return null;
  const slash = path.lastIndexOf('/');
  return slash === 0 ? '/' : path.slice(0, slash);
}

// The folder of a file just dropped on the window, as the host saw the drop; null when
// it does not know (a file dropped from another program without a place on disk).
export function droppedFileFolder(name) {
  try {
    return bridge().droppedFileFolder(name).catch(() => null);
  } catch {
    return Promise.resolve(null);
  }
}

// ---------------------------------------------------------------------------
// Addresses

export const schemePattern = /^[a-zA-Z][a-zA-Z0-9+.-]*:/;

export function decodedAddress(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

export function withoutQueryAndFragment(text) {
  const end = text.search(/[?#]/);
  return end === -1 ? text : text.slice(0, end);
}

// "/a/./b/../c" as "/a/c"; ".." never climbs above the root.
export function normalisedPath(path) {
  const parts = [];
  for (const part of path.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') parts.pop();
    else parts.push(part);
  }
  return `/${parts.join('/')}`;
}

// The absolute path of the file that an image address of the article names:
//   null  the address is not a file path (a web or data address, a fragment, nothing);
//   ''    a relative path with no folder to resolve it against (shown as missing);
//   else  the normalised absolute path.
// Addresses come as the Markdown converter writes them, %-encoded.
export function localImagePath(address, folder) {
  if (typeof address !== 'string') return null;
  const text = address.trim();
  if (text === '' || text.startsWith('#') || text.startsWith('//')) return null;
  let path;
  if (/^file:/i.test(text)) {
    const rest = text.slice('file:'.length).replace(/^\/\/(localhost)?(?=\/)/i, '');
    if (!rest.startsWith('/') || rest.startsWith('//')) return null;
    path = rest;
  } else if (schemePattern.test(text)) {
    return null;
  } else if (text.startsWith('/')) {
    path = text;
  } else if (typeof folder === 'string' && folder.startsWith('/')) {
    path = `${folder}/${text}`;
  } else {
    return '';
  }
  const normalised = normalisedPath(decodedAddress(withoutQueryAndFragment(path)));
  return normalised === '/' ? '' : normalised;
}

export function encodedPath(path) {
  return path.split('/').map(encodeURIComponent).join('/');
}

// Where the host serves the file at an absolute path, on the page's origin.
export function localImageUrl(path, origin) {
  return `${origin}${localImagePrefix}${encodedPath(path)}`;
}

// The file path of an address made by localImageUrl, or null for any other address.
export function pathOfLocalImageUrl(url, origin) {
  const start = `${origin}${localImagePrefix}/`;
  if (typeof url !== 'string' || !url.startsWith(start)) return null;
  return decodedAddress(url.slice(start.length - 1));
}

// The standard file address of an absolute path, for copies of the article.
export function fileUrlOfPath(path) {
  return `file://${encodedPath(path)}`;
}

// Where an image address of any form is served from, for reading it: the served
// address itself, a file address, an absolute path, or a path relative to the
// article's folder. Null for addresses that are not local files.
export function localImageSourceOf(address) {
  const origin = location.origin;
  if (pathOfLocalImageUrl(address, origin) !== null) return address;
  const path = localImagePath(address, getArticleFolder());
  return path ? localImageUrl(path, origin) : null;
}

// ---------------------------------------------------------------------------
// Reading a local image as a data address

// Completes with "data:<type>;base64,…" of the served image; fails with the HTTP
// status when the host refuses it.
export async function readLocalImageAsDataUrl(url) {
  const response = await fetch(url);
  if (!response.ok) throw `HTTP ${response.status}`;
  const blob = await response.blob();
  return base64DataAddress(blob.type || 'application/octet-stream', await blob.arrayBuffer());
}

// The same at once, for the converters, which answer synchronously; null when the
// host refuses it. Only copies of the article call this.
export function readLocalImageAsDataUrlNow(url) {
  const request = new XMLHttpRequest();
  request.open('GET', url, false);
  // Each byte arrives as one character (bytes above 0x7F as U+F780 and up).
  request.overrideMimeType('text/plain; charset=x-user-defined');
  try {
    request.send();
  } catch (error) {
    console.warn('本地图片读取失败', url, error);
    return null;
  }
  if (request.status !== 200) return null;
  const text = request.responseText;
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i += 1) bytes[i] = text.charCodeAt(i) & 0xff;
  const type = (request.getResponseHeader('Content-Type') || 'image/png').split(';')[0];
  return base64DataAddress(type, bytes);
}
