// Loads page modules that need a page around them (storage, the window, workers,
// timers a test drives) into a fresh context holding stand-ins for those, so node tests
// exercise the very files served. Each file runs as a script whose imports are the files
// loaded before it: its import lines are dropped and its exports become bindings of the
// context. Modules that need none of this are imported directly (see page-modules.mjs).
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { webDir } from './page-modules.mjs';

function memoryStorage() {
  const items = new Map();
  return {
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem: (key, value) => items.set(key, String(value)),
    removeItem: (key) => items.delete(key),
    clear: () => items.clear(),
  };
}

// A context with a page's everyday globals and its own empty local storage; `globals`
// adds or overrides page globals (a window, a location, workers, timers).
export function pageContext(globals = {}) {
  return vm.createContext({
    console,
    btoa,
    performance,
    Map, Set,
    document: { querySelectorAll: () => [] },
    localStorage: memoryStorage(),
    ...globals,
  });
}

// A module's text as a script: no import lines, its exports plain top-level bindings.
function moduleAsScript(source) {
  return source.replace(/^import [^\n]*;$/gm, '').replace(/^export /gm, '');
}

// Runs web/<file> for each file in the context, in order, and returns the context.
export function loadPageScripts(files, context = pageContext()) {
  for (const file of files) {
    const full = path.join(webDir, file);
    vm.runInContext(moduleAsScript(fs.readFileSync(full, 'utf8')), context, { filename: full });
  }
  return context;
}
