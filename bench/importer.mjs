#!/usr/bin/env node
// Cost of importing a style sheet in node: the conversion and the formatting of the
// whole-page fixture theme repeated to about 20 KB, 200 KB and 500 KB (about the
// largest file the importer takes). The program's engine runs the same code on the page's
// thread, somewhat slower.
//
//   node bench/importer.mjs
import fs from 'node:fs';
import path from 'node:path';
import { root } from '../tests/support/page-modules.mjs';
import { formatCss, parseCss } from '../web/csstree/handler.js';

const theme = fs.readFileSync(path.join(root, 'tests/themes/fixtures/import/whole-page.css'), 'utf8');

for (const copies of [1, 10, 25]) {
  const css = theme.repeat(Math.max(1, Math.round((copies * 20000) / theme.length)));
  let start = performance.now();
  const converted = parseCss(css, 1);
  const convert = performance.now() - start;
  start = performance.now();
  await formatCss(converted);
  const format = performance.now() - start;
  console.log(`${(css.length / 1024).toFixed(0).padStart(5)} KB: parseCss ${convert.toFixed(0).padStart(5)} ms, ` +
    `formatting ${format.toFixed(0).padStart(5)} ms`);
}
