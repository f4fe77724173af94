// The title an export gives its document. Pure, for node.

import { articleTitle } from '../preflight/references.js';

export function baseName(path) {
  return path.slice(path.lastIndexOf('/') + 1);
}

// The article's title: its header's or first heading's, else the file's name.
export function titleOf(markdown, path) {
  const found = articleTitle(markdown);
  return found && found.text.trim() ? found.text.trim() : baseName(path).replace(/\.[^.]*$/, '');
}
