// Helpers shared by every page of the program. Loading this module does nothing by
// itself (the converter worker imports it too); pages call what they need.

import { localImageSourceOf, readLocalImageAsDataUrl } from './core/local-image-address.js';
import { base64DataAddress } from './core/base64.js';
import { STORED_KEYS } from './core/stored-keys.js';

// The host bridge lives on the top window; frames reach it through their parent.
// In the preview frame `window.tavrin` names the article element (id "tavrin"), so
// only an object with the bridge's operations counts as the page's own bridge.
export function bridge() {
  const own = window.tavrin;
  return own && typeof own.invokeCommand === 'function' ? own : window.parent.tavrin;
}

// Puts another bridge in its place for every module of the page (tests make calls fail).
export function replaceBridge(replacement) {
  bridge = replacement;
}

// Built-in WeChat themes in display order; `author` is the credit shown beside the name.
export const builtinThemes = [
  { id: 'gzh_default', name: '默认', author: '' },
  { id: 'orangeheart', name: 'Orange Heart', author: 'Tavrin 设计' },
  { id: 'rainbow', name: 'Rainbow', author: 'Tavrin 设计' },
  { id: 'lapis', name: 'Lapis', author: 'Tavrin 设计' },
  { id: 'pie', name: 'Pie', author: 'Tavrin 设计' },
  { id: 'maize', name: 'Maize', author: 'Tavrin 设计' },
  { id: 'purple', name: 'Purple', author: 'Tavrin 设计' },
  { id: 'phycat', name: '物理猫-薄荷', author: 'Tavrin 设计' },
];

// Media types that may be uploaded as images.
export const imgType = ['image/bmp', 'image/png', 'image/jpeg', 'image/gif', 'video/mp4'];

export function readAsText(path) {
  return bridge().readFileText(path);
}

export function writeAsBinary(path, bytes) {
  return bridge().writeFileBytes(path, bytes);
}

export function setLastArticle(text) {
  localStorage.setItem(STORED_KEYS.lastArticle, text);
}

// The text after the last dot, in its own case; empty when there is no usable dot.
export function getFileExtension(filename) {
  if (typeof filename !== 'string' || filename === '') return '';
  const dot = filename.lastIndexOf('.');
  return dot > 0 ? filename.slice(dot + 1) : '';
}

// Puts page state on the window for the other frames and the program's tests, each
// name read (and, with a setter, written) through its accessors: name -> [get, set].
export function exposePageState(state) {
  for (const [name, [get, set]] of Object.entries(state)) {
    Object.defineProperty(window, name, { get, set, configurable: true });
  }
}

// Links of class external-link open in the system browser, never inside the program.
// Only links present when a page calls this are bound.
export function bindExternalLinks() {
  document.querySelectorAll('.external-link').forEach((link) => {
    link.addEventListener('click', (event) => {
      event.preventDefault();
      bridge().openExternal(link.href).catch((error) => console.error('打开链接失败', error));
    });
  });
}

// ---------------------------------------------------------------------------
// Settings records kept in local storage.

// Parsed JSON stored under `key`; undefined when nothing is stored or the text is
// not JSON. A broken record is left in place: it is replaced only when the user saves.
export function readStoredJson(key) {
  const text = localStorage.getItem(key);
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch (error) {
    console.warn(`本地设置 ${key} 无法解析，使用默认值`, error);
    return undefined;
  }
}

export function isPlainRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

export const defaultCodeblockSettings = Object.freeze({
  isMacStyle: false,
  hightlightTheme: 'github',
  fontSize: '12px',
  fontFamily: null,
});

// A record written by another version may lack keys: those take their defaults.
export function getCodeblockSettings() {
  const stored = readStoredJson(STORED_KEYS.codeblockSettings);
  return { ...defaultCodeblockSettings, ...(isPlainRecord(stored) ? stored : {}) };
}

export function saveCodeblockSettings(settings) {
  localStorage.setItem(STORED_KEYS.codeblockSettings, JSON.stringify(settings));
}

export const gzhImageHost = Object.freeze({
  type: 'gzh',
  appId: '',
  appSecret: '',
  accessToken: '',
  expireTime: 0,
  isEnabled: false,
});

export const defaultImageHosts = Object.freeze([gzhImageHost]);

// Fields of an image-host record that live in the credential store, never in local storage.
export const imageHostSecretFields = ['appSecret', 'accessToken'];

export function imageHostSecretName(host, field) {
  return `${host.type}.${field}`;
}

export function hasSecretValue(value) {
  return typeof value === 'string' && value !== '';
}

export function withoutSecrets(hosts) {
  return hosts.map((host) => {
    const copy = { ...host };
    for (const field of imageHostSecretFields) copy[field] = '';
    return copy;
  });
}

// The stored list with its secrets filled in from the credential store. Secrets that an
// older version left in plain text are used as they are, moved to the credential store
// and removed from local storage.
export async function getCustomImageHosts() {
  const stored = readStoredJson(STORED_KEYS.customImageHosts);
  const hosts = Array.isArray(stored) && stored.every(isPlainRecord)
    ? stored.map((host) => ({ ...host }))
    : defaultImageHosts.map((host) => ({ ...host }));
  let movedPlainSecrets = false;
  for (const host of hosts) {
    for (const field of imageHostSecretFields) {
      const name = imageHostSecretName(host, field);
      if (hasSecretValue(host[field])) {
        await bridge().storeSecret(name, host[field]);
        movedPlainSecrets = true;
      } else {
        host[field] = (await bridge().readSecret(name)) ?? '';
      }
    }
  }
  if (movedPlainSecrets) {
    localStorage.setItem(STORED_KEYS.customImageHosts, JSON.stringify(withoutSecrets(hosts)));
  }
  return hosts;
}

export async function saveCustomImageHosts(hosts) {
  for (const host of hosts) {
    for (const field of imageHostSecretFields) {
      const name = imageHostSecretName(host, field);
      if (hasSecretValue(host[field])) await bridge().storeSecret(name, host[field]);
      else await bridge().deleteSecret(name);
    }
  }
  localStorage.setItem(STORED_KEYS.customImageHosts, JSON.stringify(withoutSecrets(hosts)));
}

export async function getEnabledImageHost() {
  const hosts = await getCustomImageHosts();
  return hosts.find((host) => host.isEnabled === true) ?? null;
}

// Scheme and host of WeChat's image CDN. Images whose address begins with it are shown
// through downloaded copies and always carried out with their WeChat address.
export const defaultWechatImageCdnPrefix = 'https://mmbiz.qpic.cn';

export function getWechatImageCdnPrefix() {
  const stored = localStorage.getItem(STORED_KEYS.wechatImageCdnPrefix);
  return stored ? stored : defaultWechatImageCdnPrefix;
}

// ---------------------------------------------------------------------------
// Attribute text of a sized image ("width=120 height=80") as an ordered map.
// Pieces without a key or a value are skipped; a repeated key keeps its first place.
export function stringToMap(text) {
  const map = new Map();
  if (!text) return map;
  for (const piece of text.trim().split(' ')) {
    const [key, value] = piece.split('=');
    if (key && value) map.set(key, value);
  }
  return map;
}

// ---------------------------------------------------------------------------
// Remote images, downloaded through the host and kept as data addresses for the life
// of the page.

export const imageCache = new Map();

export function setCache(key, value) {
  imageCache.set(key, value);
}

export function getCache(key) {
  return imageCache.get(key);
}

// Completes with "data:<type>;base64,<bytes>" for the image at `url` (the bridge
// hands a binary body over as a Uint8Array). Fails (with the
// bridge's text, or the HTTP status) when the download fails; failures are not cached.
export async function downloadImage(url) {
  const cached = getCache(url);
  if (cached !== undefined) return cached;
  // Files on this computer (core/local-image-address.js, where the page loads it) are read from the
  // host each time, so that a picture changed on disk is taken as it now is.
  const local = typeof localImageSourceOf === 'function' ? localImageSourceOf(url) : null;
  if (local) return readLocalImageAsDataUrl(local);
  const response = await bridge().httpFetch(url, { method: 'GET', responseType: 'binary' });
  if (!response.ok) throw `HTTP ${response.status}`;
  const type = (response.headers && response.headers['content-type']) || 'image/png';
  const dataUrl = base64DataAddress(type, response.data);
  setCache(url, dataUrl);
  return dataUrl;
}
