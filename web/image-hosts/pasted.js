// A picture pasted or dropped into the editor, to the host the writer chose: WeChat's
// through its uploader, as it always went; the others through upload.js.

import { Uploader } from '../uploader.js';
import { readImageHostChoice } from './choice.js';
import { uploadToChosenHost } from './upload.js';

export async function uploadPastedPicture(file, bridge) {
  const choice = readImageHostChoice();
  if (choice.kind === 'gzh') return new Uploader().uploadImage(file);
  return uploadToChosenHost(new Uint8Array(await file.arrayBuffer()), file.type, { bridge, choice });
}
