// Local images in the preview's article and in copies of it. The article's HTML keeps
// the address as written in `data-local-src`; the image itself is pointed at the
// host's copy of the file (see core/local-image-address.js).

import { fileUrlOfPath, getArticleFolder, localImagePath, localImageUrl, pathOfLocalImageUrl, readLocalImageAsDataUrlNow } from '../core/local-image-address.js';

// Called on a new article before any of its images starts loading. Relative paths
// of an article that did not come from a file resolve against nothing: such images
// get no source and show as missing.
export function showLocalImages(root) {
  let folder;
  for (const image of root.querySelectorAll('img[src]')) {
    const address = image.getAttribute('src');
    if (folder === undefined) folder = getArticleFolder();
    const path = localImagePath(address, folder);
    if (path === null) continue;
    image.setAttribute('data-local-src', address);
    image.setAttribute('src', path ? localImageUrl(path, location.origin) : '');
  }
}

// In a copy of the article, each local image takes a form that makes sense outside
// the program: with `embed`, its bytes as a data address (for editors that take
// pasted images in); otherwise, or when the file cannot be read, its file address,
// which tells the writer (and any check of the copy) that the picture is on this
// computer only. A relative path with no folder stays as written.
export function carryLocalImages(copy, embed) {
  const read = new Map();
  for (const image of copy.querySelectorAll('img[data-local-src]')) {
    const written = image.getAttribute('data-local-src');
    const source = image.getAttribute('src');
    image.removeAttribute('data-local-src');
    const path = pathOfLocalImageUrl(source, location.origin);
    if (!path) {
      image.setAttribute('src', written);
      continue;
    }
    // Read afresh for every copy: the picture may have changed on disk, and keeping the
    // bytes of every picture ever copied would only grow the page.
    if (embed && !read.has(source)) read.set(source, readLocalImageAsDataUrlNow(source));
    const embedded = embed ? read.get(source) : null;
    image.setAttribute('src', embedded || fileUrlOfPath(path));
  }
}
