// `tavrin --export`'s command line: several files into one folder through one engine,
// and the exit status and message of each kind of failure.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { binary } from '../support/program.mjs';

const article = [
  '---',
  'title: 导出测试',
  '---',
  '',
  '## 第一节',
  '',
  'Inline $x^2$ formula, a [link](https://example.com) and a picture:',
  '',
  '![dot](pics/dot.png)',
  '',
  '```js',
  'let a = 1;',
  '```',
  '',
  '| a | b |',
  '|---|---|',
  '| 1 | 2 |',
  '',
].join('\n');

// A 1×1 PNG.
const dotPng = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

const work = fs.mkdtempSync(path.join(process.env.TAVRIN_E2E_ARTIFACTS || os.tmpdir(), 'export-'));
const home = path.join(work, 'home');
const articles = path.join(work, 'articles');
const post = path.join(articles, 'post.md');

function xdg(homeDir) {
  return {
    HOME: homeDir,
    XDG_DATA_HOME: path.join(homeDir, '.local', 'share'),
    XDG_CONFIG_HOME: path.join(homeDir, '.config'),
    XDG_CACHE_HOME: path.join(homeDir, '.cache'),
  };
}

// Runs the program on the command line; resolves with its status and output.
function tavrin(args, env = {}) {
  const result = spawnSync(binary, args, {
    env: { ...process.env, ...xdg(home), NO_AT_BRIDGE: '1', ...env },
    encoding: 'utf8',
    timeout: 120000,
  });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

before(() => {
  fs.mkdirSync(path.join(articles, 'pics'), { recursive: true });
  fs.writeFileSync(post, article);
  fs.writeFileSync(path.join(articles, 'pics', 'dot.png'), dotPng);
});

after(() => fs.rmSync(work, { recursive: true, force: true }));

test('several files go into the folder -o names, all through one engine', () => {
  const second = path.join(articles, 'second.md');
  fs.writeFileSync(second, '# Second\n\ntext\n');
  const folder = path.join(work, 'out');
  fs.mkdirSync(folder);
  const run = tavrin(['--export', 'juejin-md', '-o', folder, post, second]);
  assert.equal(run.status, 0, run.stderr);
  assert.deepEqual(fs.readdirSync(folder).sort(), ['post.juejin.md', 'second.juejin.md']);
});

test('failures: each its exit status and a line naming the file and why', () => {
  const missing = path.join(articles, 'missing.md');
  const notText = path.join(articles, 'binary.md');
  fs.writeFileSync(notText, Buffer.from([0xff, 0xfe, 0x00, 0x81]));
  const cases = [
    { args: ['--export', 'html', missing, post], status: 1, line: new RegExp(`^tavrin: ${missing}: .+`, 'm') },
    { args: ['--export', 'html', notText], status: 1, line: new RegExp(`^tavrin: ${notText}: .*not UTF-8`, 'm') },
    { args: ['--export', 'html', '--theme', 'no-such-theme', post], status: 2, line: /^tavrin: unknown theme no-such-theme$/m },
    { args: ['--export', 'docx', post], status: 2, line: /^tavrin: unknown export format docx$/m },
    { args: ['--export', 'html'], status: 2, line: /^tavrin: no Markdown file was given$/m },
  ];
  for (const c of cases) {
    const run = tavrin(c.args);
    assert.equal(run.status, c.status, `${c.args.join(' ')}: ${run.stderr}`);
    assert.match(run.stderr, c.line, c.args.join(' '));
  }
  // The good file of the first run was still written.
  assert.ok(fs.existsSync(path.join(articles, 'post.html')));
});

test('with no display it says how to run it and exits with 2', () => {
  const run = tavrin(['--export', 'html', post], { DISPLAY: '', WAYLAND_DISPLAY: '' });
  assert.equal(run.status, 2);
  assert.match(run.stderr, /xvfb-run/);
});

test('--help lists the export run', () => {
  const run = tavrin(['--help']);
  assert.equal(run.status, 0);
  for (const word of ['--export FORMAT', 'wechat-html', 'juejin-md', 'xvfb-run']) {
    assert.ok(run.stdout.includes(word), word);
  }
});
