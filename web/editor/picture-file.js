// A picture chosen in the file dialog, as a File for the image insertion. The host
// serves image files under the page's origin (core/local-image-address.js) and reads
// nothing else.
import { bridge } from '../utils.js';
import { localImageUrl } from '../core/local-image-address.js';

const PICTURE_TYPES = ['png', 'jpg', 'jpeg', 'gif', 'bmp'];

// Completes with the File, or null when the dialog is cancelled.
export async function choosePictureFile() {
  const path = await bridge().openFileDialog({
    multiple: false,
    filters: [{ name: '图片', extensions: PICTURE_TYPES }],
  });
  if (!path) return null;
  const response = await fetch(localImageUrl(path, location.origin));
  if (!response.ok) throw new Error(`读取图片出错: ${path}`);
  const blob = await response.blob();
  return new File([blob], path.slice(path.lastIndexOf('/') + 1), { type: blob.type });
}
