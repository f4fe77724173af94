// Converts and formats one imported style sheet off the page's thread, so that the page
// can give up on a sheet that runs away by ending this worker.
//
// In:  { id, text }
// Out: { id, text } (the formatted theme), or { id, error: { name, message } } with a
//      text fit to show the writer (importFailure in handler.js).

import * as csstree from '../vendor/csstree/csstree.esm.js';
import * as prettier from '../vendor/prettier/standalone.mjs';
import postcss from '../vendor/prettier/postcss.mjs';
import { importCss, importFailure } from '../csstree/handler.js';

// handler.js finds its libraries as globals, the way the page's classic scripts provide
// them; this worker's scope plays that part.
Object.assign(self, { csstree, prettier, prettierPlugins: { postcss } });

self.onmessage = async (event) => {
  const { id, text } = event.data;
  try {
    self.postMessage({ id, text: await importCss(text) });
  } catch (error) {
    self.postMessage({ id, error: importFailure(error) });
  }
};
