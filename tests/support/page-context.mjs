// Loads page modules into a fresh context, with the libraries they find as globals in
// the page, so node tests exercise the very files served. Each file runs as a script
// whose imports are the files loaded before it: its import lines are dropped and its
// exports become bindings of the context, which tests may also replace.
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

// A module's text as a script: no import lines, its exports plain top-level bindings.
export function moduleAsScript(source) {
  return source.replace(/^import [^\n]*;$/gm, '').replace(/^export /gm, '');
}

// Runs web/<file> for each file in the context, in order, and returns the context.
export function loadPageScripts(files, context = pageContext()) {
  for (const file of files) {
    const full = path.join(root, 'web', file);
    vm.runInContext(moduleAsScript(fs.readFileSync(full, 'utf8')), context, { filename: full });
  }
  return context;
}
