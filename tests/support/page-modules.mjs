// Lets node tests and benchmarks import the page modules themselves. The pages load a
// few libraries as classic scripts and the modules use them as globals; importing this
// file first puts the same libraries on node's global object.
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const require = createRequire(import.meta.url);

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = path.join(root, 'web');

Object.assign(globalThis, {
  csstree: require('css-tree'),
  prettier: require('prettier/standalone'),
  prettierPlugins: { postcss: require('prettier/plugins/postcss') },
});
