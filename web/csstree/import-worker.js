// Converts and formats one imported style sheet off the page's thread, so that the page
// can give up on a sheet that runs away by ending this worker.
//
// In:  { id, text }
// Out: { id, text } (the formatted theme), or { id, error: { name, message } } with a
//      text fit to show the writer (importFailure in handler.js).

importScripts('../theme_limits.js', '../css_nesting_bound.js', 'csstree.js', '../prettier/prettier.min.js', '../prettier/postcss.js', 'handler.js');

self.onmessage = async (event) => {
  const { id, text } = event.data;
  try {
    self.postMessage({ id, text: await importCss(text) });
  } catch (error) {
    self.postMessage({ id, error: importFailure(error) });
  }
};
