// Reading a picture that an article names, from wherever it is: a data address, a web
// address (downloaded by the host, which pages cannot do across origins), or a file of
// this computer, read the way the preview shows it. Each gives { bytes, type }, the type
// as the source names it.

import { bridge } from '../utils.js';
import { base64ToBytes } from './base64.js';
import { localImageSourceOf } from './local-image-address.js';

export function mediaTypeOf(contentType) {
  return String(contentType || '').split(';')[0].trim().toLowerCase();
}

// "data:[type][;base64],…".
export function decodeDataAddress(address) {
  const match = /^data:([^;,]*)((?:;[^;,]*)*),(.*)$/s.exec(address.trim());
  if (!match) throw new Error('无法读取这个内嵌图片');
  const bytes = /;base64/i.test(match[2]) ? base64ToBytes(match[3]) : new TextEncoder().encode(decodeURIComponent(match[3]));
  return { bytes, type: mediaTypeOf(match[1]) };
}

// How long a picture's download may take, in seconds.
export const downloadTimeoutSeconds = 60;

// The host refuses a picture address that leads to this computer or a private network
// (after any redirect); the writer reads why in Chinese.
export function downloadFailureText(error) {
  const text = String(error && error.message !== undefined ? error.message : error).replace(/^Error: /, '');
  const refused = /^refused address ([^:]*): (\S+) is on this computer or a private network$/.exec(text);
  if (refused) return `这个网址指向本机或内网（${refused[1]} → ${refused[2]}），为安全起见不下载`;
  const late = / took longer than (\d+) seconds$/.exec(text);
  if (late) return `网站在 ${late[1]} 秒内没有发完这张图片`;
  if (/^request timed out: /.test(text)) return '网站没有回答';
  return text;
}

// A picture an article names on the web: downloaded by the host from the public internet
// only, within `downloadTimeoutSeconds`.
export async function downloadPicture(address, timeoutSeconds = downloadTimeoutSeconds) {
  const url = address.startsWith('//') ? `https:${address}` : address;
  let response;
  try {
    response = await bridge().httpFetch(url, { method: 'GET', responseType: 'binary', publicOnly: true, timeoutSeconds });
  } catch (error) {
    throw new Error(downloadFailureText(error));
  }
  if (!response.ok) throw new Error(`下载失败：HTTP ${response.status}`);
  return { bytes: Uint8Array.from(response.data), type: mediaTypeOf(response.headers && response.headers['content-type']) };
}

// `failureText(status)` words a file the host would not serve (missing, not an image).
export async function readLocalPicture(address, failureText = (status) => `读取失败：HTTP ${status}`) {
  const scheme = /^([a-z][a-z0-9+.-]*):/i.exec(address);
  if (scheme && scheme[1].toLowerCase() !== 'file') throw new Error(`无法读取 ${scheme[1]}: 地址的图片`);
  const source = localImageSourceOf(address);
  if (!source) throw new Error('文章不是从文件打开的，相对路径的图片无从查找');
  const response = await fetch(source);
  if (!response.ok) throw new Error(failureText(response.status));
  return { bytes: new Uint8Array(await response.arrayBuffer()), type: mediaTypeOf(response.headers.get('content-type')) };
}
