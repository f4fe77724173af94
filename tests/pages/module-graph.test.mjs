// The pages as they are served: every script of ours is an ES module that one page's
// entry module reaches, and every import it makes names a file and an export that exist.
// A wrong import only shows in the program as a page that never starts, so this checks
// the whole graph at once, on the staged tree (libraries included).

import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { build } from 'esbuild';
import { root } from '../support/page-modules.mjs';

const staged = fs.mkdtempSync(path.join(os.tmpdir(), 'tavrin-pages-'));
execFileSync(process.execPath, [path.join(root, 'scripts/stage-assets.mjs'), '--out', staged]);
after(() => fs.rmSync(staged, { recursive: true, force: true }));

const pages = fs.readdirSync(staged).filter((name) => name.endsWith('.html'));
const scriptTags = (html) => [...html.matchAll(/<script\b([^>]*)>/g)].map(([, attributes]) => ({
  src: (attributes.match(/\bsrc="([^"]+)"/) || [])[1],
  module: /\btype="module"/.test(attributes),
}));
const workers = ['render/convert-worker.js', 'theme-import/import-worker.js', 'editor/search-worker.js',
  'editor/format-worker.js'];

test('each page loads one entry module of ours, and libraries only besides', () => {
  for (const page of pages) {
    const scripts = scriptTags(fs.readFileSync(path.join(staged, page), 'utf8'));
    const ours = scripts.filter((script) => !script.src || !script.src.startsWith('vendor/'));
    assert.deepEqual(ours.map((script) => script.module), [true], `${page}: ${JSON.stringify(scripts)}`);
  }
});

// The graph of every entry module and worker, bundled once.
const entries = [...pages.flatMap((page) => scriptTags(fs.readFileSync(path.join(staged, page), 'utf8'))
  .filter((script) => script.module).map((script) => script.src)), ...workers];
const bundled = build({
  entryPoints: entries.map((entry) => path.join(staged, entry)),
  bundle: true, format: 'esm', write: false, outdir: path.join(staged, 'out'), logLevel: 'silent', metafile: true,
}).then((result) => result, (failure) => failure);

test('every import of every entry module and worker resolves to an existing export', async () => {
  const result = await bundled;
  assert.deepEqual(result.errors.map((error) => error.text), []);
});

test('every module of ours is reached from a page or a worker', async () => {
  const { metafile } = await bundled;
  const reached = new Set(Object.keys(metafile.inputs).map((input) => path.relative(staged, path.resolve(input))));
  const ours = execFileSync('git', ['ls-files', 'web/*.js', 'web/**/*.js'], { cwd: root, encoding: 'utf8' })
    .split('\n').filter(Boolean).map((file) => path.relative('web', file));
  assert.deepEqual(ours.filter((file) => !reached.has(file)), []);
});
