// On an article's first save, the pictures it keeps in the data folder move into the
// folder beside its new file, and their links follow, in the editor too.

import { findMarkdownReferences } from '../preflight/references.js';
import { moveBeside } from '../image-hosts/local.js';
import { readImageHostChoice } from '../image-hosts/choice.js';

// Gives the text to write: `text`, or it with the moved pictures' links rewritten (then
// also put into the editor through `takeText`). A failure leaves the pictures where they
// are and the text as it was: the links still work.
export async function movePicturesBesideFile(text, path, { bridge, takeText }) {
  try {
    const addresses = findMarkdownReferences(text).filter((reference) => reference.kind === 'image')
      .map((reference) => reference.address);
    const moved = await moveBeside(text, path, readImageHostChoice(), bridge, addresses);
    if (moved !== text) takeText(moved);
    return moved;
  } catch (error) {
    console.error('Could not move the pictures beside the file:', error);
    return text;
  }
}
