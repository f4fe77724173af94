// Loads classic page scripts into a fresh context, the way a page's script tags do, so
// that their top-level functions can be called from node tests.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';
import * as csstree from 'css-tree';

const webDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../web');

export function loadPageScripts(...files) {
  const context = vm.createContext({ csstree, atob, TextDecoder, TextEncoder, Uint8Array, URL });
  for (const file of files) {
    vm.runInContext(fs.readFileSync(path.join(webDir, file), 'utf8'), context, { filename: file });
  }
  return context;
}
