// `tavrin --export` end to end: every format written from a Markdown file with no
// window shown (the failures: command-line-errors.test.mjs).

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

test('each format is written beside the file, with no window and exit status 0', () => {
  const formats = {
    'wechat-html': { file: 'post.wechat.html', marker: 'data-provider="Tavrin"' },
    'toutiao-html': { file: 'post.toutiao.html', marker: '<img src="data:image/svg+xml,' },
    'zhihu-html': { file: 'post.zhihu.html', marker: 'data-eeimg="true"' },
    'medium-html': { file: 'post.medium.html', marker: '<h' },
    'juejin-md': { file: 'post.juejin.md', marker: '# 导出测试\n\n## 第一节' },
    html: { file: 'post.html', marker: '<title>导出测试</title>' },
  };
  for (const [format, expected] of Object.entries(formats)) {
    const run = tavrin(['--export', format, post]);
    assert.equal(run.status, 0, `${format}: ${run.stderr}`);
    assert.equal(run.stderr.trim(), '', format);
    const text = fs.readFileSync(path.join(articles, expected.file), 'utf8');
    assert.ok(text.includes(expected.marker), `${format}: ${text.slice(0, 400)}`);
  }
});

test('the standalone page carries its pictures and points nowhere into the program or the disk', () => {
  const page = fs.readFileSync(path.join(articles, 'post.html'), 'utf8');
  assert.match(page, /^<!DOCTYPE html>/);
  assert.match(page, /<meta charset="utf-8">/);
  assert.doesNotMatch(page, /<script/i);
  assert.doesNotMatch(page, /tavrin:|file:|local-image|pics\/dot\.png/);
  assert.match(page, /<img[^>]+src="data:image\/png;base64,/);
  assert.match(page, /<svg/);
  assert.match(page, /href="https:\/\/example\.com"/);
});
