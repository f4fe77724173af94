// Loads page modules into a fresh context, each as a script whose imports are the files
// loaded before it, so that their top-level functions can be called from node tests.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';
import * as csstree from 'css-tree';
import { moduleAsScript } from '../render/page-scripts.mjs';

const webDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../web');

export function loadPageScripts(...files) {
  const context = vm.createContext({ csstree, atob, TextDecoder, TextEncoder, Uint8Array, URL });
  for (const file of files) {
    vm.runInContext(moduleAsScript(fs.readFileSync(path.join(webDir, file), 'utf8')), context, { filename: file });
  }
  return context;
}
