#!/usr/bin/env node
// Times of the command line's exports in the real program, each run a fresh process
// with no window: the standalone HTML page of a 15,000- and a 150,000-character
// article, and the WeChat fragment of 20 articles in one run (one engine), beside one
// article alone, which shows what starting the engine costs. Needs build/tavrin and a
// display, for example:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/export.mjs

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { binary } from '../tests/support/program.mjs';
import { generatePublishArticle } from '../tests/support/corpus.mjs';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tavrin-export-bench-'));
const home = path.join(work, 'home');
const env = {
  ...process.env, HOME: home, NO_AT_BRIDGE: '1',
  XDG_DATA_HOME: path.join(home, '.local/share'), XDG_CONFIG_HOME: path.join(home, '.config'),
  XDG_CACHE_HOME: path.join(home, '.cache'),
};

function write(name, text) {
  const file = path.join(work, name);
  fs.writeFileSync(file, text);
  return file;
}

function timed(args) {
  const start = performance.now();
  const run = spawnSync(binary, args, { env, encoding: 'utf8', timeout: 600000 });
  const ms = performance.now() - start;
  if (run.status !== 0) throw new Error(`${args.join(' ')}: status ${run.status}\n${run.stderr}`);
  return ms;
}

try {
  // A first run creates the profile, which later runs find.
  timed(['--export', 'juejin-md', write('warm.md', '# warm\n')]);
  for (const length of [15000, 150000]) {
    const file = write(`article-${length}.md`, generatePublishArticle(length));
    for (const format of ['html', 'pdf']) {
      console.log(`${format} ${length} characters: ${timed(['--export', format, file]).toFixed(0)} ms (whole run)`);
    }
  }
  const files = Array.from({ length: 20 }, (_, i) => write(`post-${i}.md`, generatePublishArticle(3000 + i * 100)));
  const one = timed(['--export', 'wechat-html', files[0]]);
  fs.mkdirSync(path.join(work, 'out'));
  const twenty = timed(['--export', 'wechat-html', '-o', path.join(work, 'out'), ...files]);
  console.log(`wechat-html, 1 file: ${one.toFixed(0)} ms; 20 files in one run: ${twenty.toFixed(0)} ms ` +
    `(${((twenty - one) / 19).toFixed(0)} ms per further file)`);
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
