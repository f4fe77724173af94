// Converts articles off the page's thread, so that the page can give up on a
// conversion that runs away (a hostile article) by ending this worker. It keeps the
// incremental converter's caches from one article to the next, as the page would.
//
// In:  { id, text }
// Out: { id, parts, postprocessed } (the article's HTML in parts, one per segment) or { id, error } when the text cannot be converted;
//      once at start { ready: true }, or { failed } when the libraries did not load.

// utils.js is written for a page; a worker has no document, so its link binding finds
// nothing here. Only `stringToMap` is used.
self.document = { querySelectorAll: () => [] };
importScripts(
  '../marked/marked.min.js',
  '../highlight/highlight.min.js',
  '../marked/marked_hljs.umd.min.js',
  '../utils.js',
  'front-matter-bounds.js',
  'markdown.js',
  'incremental.js',
);

let postprocessed = '';
const ready = import('../marked/front-matter+esm.js').then(({ default: frontMatter }) => {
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

self.onmessage = async (event) => {
  const { id, text } = event.data;
  const converter = await ready;
  try {
    const parts = converter.convertParts(text);
    self.postMessage({ id, parts, postprocessed });
  } catch (error) {
    self.postMessage({ id, error: String(error) });
  }
};
