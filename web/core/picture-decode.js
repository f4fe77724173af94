// Decoding a picture's bytes in the page's engine: what is uploaded anywhere must decode
// as a picture first, whatever its first bytes or its server say. Needs a page (canvas
// and image decoding), so node tests do not load it.

export const svgType = 'image/svg+xml';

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

// Something a canvas can draw, with its size. Bitmaps for every raster format; SVG (which
// bitmaps cannot take) through an image element, and only SVG: an image element takes a
// header without the picture behind it for a picture.
export async function decodePicture(image) {
  const blob = new Blob([image.bytes], { type: image.type || 'application/octet-stream' });
  const refused = () => new Error(`无法解码这种图片（${image.type || '未知格式'}）`);
  if (image.type !== svgType) {
    let bitmap;
    try {
      bitmap = await createImageBitmap(blob);
    } catch {
      throw refused();
    }
    if (!bitmap.width || !bitmap.height) {
      bitmap.close?.();
      throw refused();
    }
    return { source: bitmap, width: bitmap.width, height: bitmap.height, close: () => bitmap.close?.() };
  }
  const address = URL.createObjectURL(blob);
  try {
    const element = new Image();
    element.src = address;
    await element.decode();
    if (!element.naturalWidth || !element.naturalHeight) throw new Error('no size');
    return { source: element, width: element.naturalWidth, height: element.naturalHeight, close: () => {} };
  } catch {
    throw refused();
  } finally {
    URL.revokeObjectURL(address);
  }
}

// Completes when the bytes decode as a picture of `type`; otherwise fails saying so.
export async function checkDecodable(image) {
  (await decodePicture(image)).close();
}
