// The standalone page: the WeChat copy (every style written into its elements,
// formulas and diagrams as inline SVG, no script) in a document of its own, with
// its pictures carried inside it so that it opens offline, anywhere. Inline styles
// rather than one style sheet: the copy is the converter whose look is measured
// against the preview, and a page made of it can be pasted into a blog's own page
// without the blog's sheet and ours fighting over it.

import { copyTargetOf } from '../publish/copy-targets.js';
import { downloadImage } from '../utils.js';
import { localImageSourceOf, readLocalImageAsDataUrl } from '../core/local-image-address.js';
import { standaloneDocument } from './standalone-document.js';

const isWebAddress = (address) => /^https?:\/\//i.test(address);

// Every picture as a data address: the local ones always, the web ones when asked
// (else they stay links). A local picture that cannot be read keeps only its text.
export async function embedPictures(container, { embedWebPictures, origin }) {
  for (const image of container.querySelectorAll('img[src]')) {
    const address = image.getAttribute('src');
    if (address.startsWith('data:')) continue;
    if (isWebAddress(address)) {
      if (!embedWebPictures) continue;
      try {
        image.setAttribute('src', await downloadImage(address));
      } catch {
        // Unreachable: it stays a link, as it would be without the choice.
      }
      continue;
    }
    const local = localImageSourceOf(address);
    let embedded = null;
    if (local) embedded = await readLocalImageAsDataUrl(local).catch(() => null);
    if (embedded) image.setAttribute('src', embedded);
    else image.removeAttribute('src');
  }
  // Nothing may point back into the program.
  for (const element of container.querySelectorAll('[href], [src]')) {
    for (const name of ['href', 'src']) {
      const value = element.getAttribute(name);
      if (value !== null && (value.startsWith(origin) || value.startsWith('/'))) element.removeAttribute(name);
    }
  }
}

// The article's HTML, pictures carried inside.
export async function standaloneBody(preview, { embedWebPictures }) {
  const copy = await preview[copyTargetOf('gzh').converter]();
  // Parsed inertly: nothing in a template loads.
  const template = document.createElement('template');
  template.innerHTML = copy;
  await embedPictures(template.content, { embedWebPictures, origin: location.origin });
  return template.innerHTML;
}

export async function standaloneHtml(preview, article) {
  return standaloneDocument({ body: await standaloneBody(preview, article), title: article.title });
}
