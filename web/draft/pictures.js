// The pictures a publish sends: read from where the article names them (a file of this
// computer as the preview reads it, a data address, or a web address the host
// downloads), hashed, and made into what WeChat takes, re-encoded on a canvas when
// they are of another format or too large.

import { decodeDataAddress, downloadPicture, readLocalPicture } from '../core/picture-source.js';
import { decodePicture, sniffImageType, svgType } from '../core/picture-decode.js';
import { PublishError } from '../wechat/errors.js';

// Body images: JPEG or PNG under 1 MB (taken as 1,000,000 bytes, the lower reading).
// Covers (permanent material): up to 10 MB; WeChat takes BMP and GIF too, but those are
// drawn into PNG, whose decoding is certain (a GIF header over text decodes to nothing).
export const bodyImageRule = Object.freeze({ maxBytes: 1000000, types: ['image/jpeg', 'image/png'] });
export const coverRule = Object.freeze({ maxBytes: 10000000, types: ['image/jpeg', 'image/png'] });

// A picture larger than this is not read at all.
export const largestSourceBytes = 50000000;

export const extensions = { 'image/jpeg': 'jpg', 'image/png': 'png', 'image/gif': 'gif', 'image/bmp': 'bmp' };

function bounded(image) {
  if (image.bytes.length > largestSourceBytes) throw new Error(`图片超过 ${largestSourceBytes / 1000000} MB`);
  if (image.bytes.length === 0) throw new Error('图片是空的');
  // What the source calls it is taken only for SVG, which has no signature; every type
  // is checked by decoding before anything is sent.
  return { bytes: image.bytes, type: sniffImageType(image.bytes) ?? (image.type === svgType ? svgType : '') };
}

const localFailure = (status) => (status === 404 ? '找不到这个文件' : `这个文件不是可以读取的图片（HTTP ${status}）`);

// The picture at an address as the article or its WeChat copy writes it; a web picture
// within `timeoutSeconds`.
export async function readPicture(address, { timeoutSeconds } = {}) {
  const text = String(address).trim();
  if (/^data:/i.test(text)) return bounded(decodeDataAddress(text));
  if (/^blob:/i.test(text)) throw new Error('blob: 地址的图片无法读取');
  if (/^(https?:)?\/\//i.test(text)) return bounded(await downloadPicture(text, timeoutSeconds));
  return bounded(await readLocalPicture(text, localFailure));
}

export async function sha256Hex(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// A canvas this many pixels along either side is as far as the engine is sure to draw;
// a picture re-encoded anyway is first brought within it.
export const largestCanvasSide = 4096;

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
// Nothing is sent that does not decode as a picture: bytes that only start like one, or
// that a server calls one, are refused.
export async function fitPicture(image, rule) {
  const name = (type) => `image.${extensions[type]}`;
  const picture = await decodePicture(image);
  if (rule.types.includes(image.type) && image.bytes.length <= rule.maxBytes) {
    picture.close();
    return { bytes: image.bytes, type: image.type, name: name(image.type) };
  }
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
