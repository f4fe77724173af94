// The pictures a publish sends: read from where the article names them (a file of this
// computer as the preview reads it, a data address, or a web address the host
// downloads), hashed, and made into what WeChat takes, re-encoded on a canvas when
// they are of another format or too large.

import { decodeDataAddress, downloadPicture, readLocalPicture } from '../core/picture-source.js';
import { PublishError } from '../wechat/errors.js';

// Body images: JPEG or PNG under 1 MB (taken as 1,000,000 bytes, the lower reading).
// Covers (permanent material): up to 10 MB of BMP, PNG, JPEG or GIF.
export const bodyImageRule = Object.freeze({ maxBytes: 1000000, types: ['image/jpeg', 'image/png'] });
export const coverRule = Object.freeze({ maxBytes: 10000000, types: ['image/jpeg', 'image/png', 'image/gif', 'image/bmp'] });

// A picture larger than this is not read at all.
export const largestSourceBytes = 50000000;

// The format by the picture's first bytes; servers and file names are often wrong.
export function sniffImageType(bytes) {
  const starts = (...values) => values.every((value, i) => bytes[i] === value);
  if (starts(0xff, 0xd8, 0xff)) return 'image/jpeg';
  if (starts(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)) return 'image/png';
  if (starts(0x47, 0x49, 0x46, 0x38)) return 'image/gif';
  if (starts(0x42, 0x4d)) return 'image/bmp';
  if (starts(0x52, 0x49, 0x46, 0x46) && String.fromCharCode(...bytes.slice(8, 12)) === 'WEBP') return 'image/webp';
  return null;
}

export const extensions = { 'image/jpeg': 'jpg', 'image/png': 'png', 'image/gif': 'gif', 'image/bmp': 'bmp' };

function bounded(image) {
  if (image.bytes.length > largestSourceBytes) throw new Error(`图片超过 ${largestSourceBytes / 1000000} MB`);
  if (image.bytes.length === 0) throw new Error('图片是空的');
  return { bytes: image.bytes, type: sniffImageType(image.bytes) ?? image.type };
}

const localFailure = (status) => (status === 404 ? '找不到这个文件' : `这个文件不是可以读取的图片（HTTP ${status}）`);

// The picture at an address as the article or its WeChat copy writes it.
export async function readPicture(address) {
  const text = String(address).trim();
  if (/^data:/i.test(text)) return bounded(decodeDataAddress(text));
  if (/^blob:/i.test(text)) throw new Error('blob: 地址的图片无法读取');
  if (/^(https?:)?\/\//i.test(text)) return bounded(await downloadPicture(text));
  return bounded(await readLocalPicture(text, localFailure));
}

export async function sha256Hex(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// A canvas this many pixels along either side is as far as the engine is sure to draw;
// a picture re-encoded anyway is first brought within it.
export const largestCanvasSide = 4096;

// Something a canvas can draw, with its size. Bitmaps first; pictures they cannot take
// (SVG, say) through an image element.
async function decodePicture(image) {
  const blob = new Blob([image.bytes], { type: image.type || 'application/octet-stream' });
  try {
    const bitmap = await createImageBitmap(blob);
    return { source: bitmap, width: bitmap.width, height: bitmap.height, close: () => bitmap.close?.() };
  } catch {
    // Tried next.
  }
  const address = URL.createObjectURL(blob);
  try {
    const element = new Image();
    element.src = address;
    await element.decode();
    if (!element.naturalWidth || !element.naturalHeight) throw new Error('no size');
    return { source: element, width: element.naturalWidth, height: element.naturalHeight, close: () => {} };
  } catch {
    throw new Error(`无法解码这种图片（${image.type || '未知格式'}）`);
  } finally {
    URL.revokeObjectURL(address);
  }
}

function encode(picture, scale, type, quality) {
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(picture.width * scale));
  canvas.height = Math.max(1, Math.round(picture.height * scale));
  const context = canvas.getContext('2d');
  // JPEG has no transparency: what was transparent becomes white, not black.
  if (type === 'image/jpeg') {
    context.fillStyle = '#fff';
    context.fillRect(0, 0, canvas.width, canvas.height);
  }
  context.drawImage(picture.source, 0, 0, canvas.width, canvas.height);
  return new Promise((resolve, reject) => canvas.toBlob((blob) => {
    if (!blob) reject(new Error('图片无法重新编码'));
    else blob.arrayBuffer().then((buffer) => resolve(new Uint8Array(buffer)), reject);
  }, type, quality));
}

// The encodings tried, in order, until one fits: PNG as it is (for pictures that may be
// transparent), then JPEG at falling quality, then JPEG at smaller and smaller sizes.
export function encodingAttempts(sourceType) {
  const attempts = [];
  if (sourceType !== 'image/jpeg') attempts.push({ type: 'image/png', scale: 1 });
  for (const quality of [0.92, 0.85, 0.75]) attempts.push({ type: 'image/jpeg', scale: 1, quality });
  for (let scale = 0.8; scale > 0.1; scale *= 0.8) attempts.push({ type: 'image/jpeg', scale, quality: 0.8 });
  return attempts;
}

// {bytes, type, name} that `rule` accepts: the picture itself when it already does.
export async function fitPicture(image, rule) {
  const name = (type) => `image.${extensions[type]}`;
  if (rule.types.includes(image.type) && image.bytes.length <= rule.maxBytes) {
    return { bytes: image.bytes, type: image.type, name: name(image.type) };
  }
  const picture = await decodePicture(image);
  const fit = Math.min(1, largestCanvasSide / Math.max(picture.width, picture.height));
  try {
    for (const attempt of encodingAttempts(image.type)) {
      const bytes = await encode(picture, attempt.scale * fit, attempt.type, attempt.quality);
      if (bytes.length <= rule.maxBytes) return { bytes, type: attempt.type, name: name(attempt.type) };
    }
  } finally {
    picture.close();
  }
  throw new PublishError(`缩小后仍超过 ${rule.maxBytes / 1000000} MB`);
}
