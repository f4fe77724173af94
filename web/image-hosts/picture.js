// A picture as the hosts take it: its bytes, media type, extension and the SHA-256
// that names it everywhere (file names, object keys, the record of what a host holds).

export const pictureExtensions = Object.freeze({
  'image/png': 'png', 'image/jpeg': 'jpg', 'image/gif': 'gif', 'image/bmp': 'bmp',
  'image/webp': 'webp', 'image/svg+xml': 'svg', 'video/mp4': 'mp4',
});

export function extensionOfType(type) {
  return pictureExtensions[String(type || '').toLowerCase()] ?? null;
}

export async function sha256Hex(bytes) {
  const digest = await crypto.subtle.digest('SHA-256', bytes);
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// { bytes, type, extension, hash } from bytes and their media type.
export async function pictureOf(bytes, type) {
  const extension = extensionOfType(type);
  if (!extension) throw new Error(`不支持的图片类型：${type || '未知'}`);
  return { bytes, type: String(type).toLowerCase(), extension, hash: await sha256Hex(bytes) };
}

// "{yyyy}/{mm}/{dd}/{hash}/{ext}" filled in; every segment kept to characters an object
// key and an address carry as they are, so the key needs no escaping to be signed.
export function expandPathTemplate(template, picture, date = new Date()) {
  const fields = {
    yyyy: String(date.getFullYear()),
    mm: String(date.getMonth() + 1).padStart(2, '0'),
    dd: String(date.getDate()).padStart(2, '0'),
    hash: picture.hash.slice(0, 12),
    fullhash: picture.hash,
    ext: picture.extension,
  };
  const filled = String(template || '').replace(/\{(\w+)\}/g, (whole, name) => fields[name] ?? whole);
  const segments = filled.split('/').map((segment) => segment.replace(/[^A-Za-z0-9._-]/g, '-'))
    .filter((segment) => segment !== '' && segment !== '.' && segment !== '..');
  if (segments.length === 0) throw new Error('路径模板为空');
  return segments.join('/');
}

// The host's message, cut short: a dialog is no place for a whole error page.
export function shortMessage(text, limit = 300) {
  const one = String(text ?? '').trim();
  return one.length > limit ? `${one.slice(0, limit)}…` : one;
}
