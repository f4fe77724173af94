// Converts articles off the page's thread, so that the page can give up on a
// conversion that runs away (a hostile article) by ending this worker. It keeps the
// incremental converter's caches from one article to the next, as the page would.
//
// In:  { id, text, baseId } (baseId: the result whose parts the page holds, or 0)
// Out: { id, parts, postprocessed } (the article's HTML in parts, one per segment), or
//      { id, delta, postprocessed } with only the parts changed since the result
//      `baseId` (render/parts-delta.js) when this worker sent that one; or { id, error }
//      when the text cannot be converted;
//      once at start { ready: true }, or { failed } when the libraries did not load.

import * as marked from '../vendor/marked/marked.esm.js';
import * as markedHighlight from '../vendor/marked/marked-highlight.esm.js';
import hljs from '../vendor/highlight/highlight.esm.js';
import { stringToMap } from '../utils.js';
import { createArticleConverters } from './incremental.js';
import { partsDelta } from './parts-delta.js';

let postprocessed = '';
const ready = import('../vendor/marked/front-matter+esm.js').then(({ default: frontMatter }) => {
  const { incremental } = createArticleConverters({
    marked,
    markedHighlight,
    hljs,
    frontMatter,
    stringToMap,
    onPostprocess: (text) => {
      postprocessed = text;
    },
  });
  return incremental;
});

// The page learns whether this worker can convert at all.
ready.then(() => self.postMessage({ ready: true }), (error) => self.postMessage({ failed: String(error) }));

// The last result sent, which the page may take as the base of the next one.
let sent = { id: 0, parts: [] };

self.onmessage = async (event) => {
  const { id, text, baseId } = event.data;
  const converter = await ready;
  try {
    const parts = converter.convertParts(text);
    const base = sent;
    sent = { id, parts };
    if (baseId !== 0 && baseId === base.id) self.postMessage({ id, delta: partsDelta(base.parts, parts), postprocessed });
    else self.postMessage({ id, parts, postprocessed });
  } catch (error) {
    self.postMessage({ id, error: String(error) });
  }
};
