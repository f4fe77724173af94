// Loads the preview page's classic scripts into a fresh context, with the libraries
// they find as globals in the page, so node tests exercise the very files served.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);
export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

function memoryStorage() {
  const items = new Map();
  return {
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem: (key, value) => items.set(key, String(value)),
    removeItem: (key) => items.delete(key),
    clear: () => items.clear(),
  };
}

// A context holding the page libraries; `globals` adds or overrides page globals.
export function pageContext(globals = {}) {
  const context = vm.createContext({
    console,
    btoa,
    performance,
    Map, Set,
    marked: require('marked'),
    markedHighlight: require('marked-highlight'),
    hljs: require('highlight.js/lib/common'),
    frontMatter: require('front-matter'),
    csstree: require('css-tree'),
    document: { querySelectorAll: () => [] },
    localStorage: memoryStorage(),
    ...globals,
  });
  return context;
}

// Runs web/<file> for each file in the context, as the page would, and returns the context.
export function loadPageScripts(files, context = pageContext()) {
  for (const file of files) {
    const full = path.join(root, 'web', file);
    vm.runInContext(fs.readFileSync(full, 'utf8'), context, { filename: full });
  }
  return context;
}
