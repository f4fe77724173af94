// `tavrin --export pdf`: a long article printed by WebKit with no dialog, then mended:
// several pages, every text there and searchable (no CJK radicals in place of
// ideographs), no code block or table row split across pages, no heading last on a page,
// the title set, every link clickable on the page that shows it.

import test, { after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { binary } from '../support/program.mjs';

const work = fs.mkdtempSync(path.join(process.env.TAVRIN_E2E_ARTIFACTS || os.tmpdir(), 'export-pdf-'));
const home = path.join(work, 'home');
after(() => fs.rmSync(work, { recursive: true, force: true }));

const sections = Array.from({ length: 12 }, (_, i) => [
  `## 第${i + 1}节 长文页面`,
  '',
  `段落${i + 1}：一个很长的中文句子，说明文章的长度与页面的关系，文字必须可以搜索和复制。`.repeat(3),
  '',
  '```js',
  ...Array.from({ length: 8 }, (_, line) => `const codeLine${i}_${line} = ${line};`),
  '```',
  '',
  '| 名称 | 数值 |',
  '|---|---|',
  `| 行${i}甲 | ${i}<br>第二行${i}甲<br>第三行 |`,
  `| 行${i}乙 | ${i + 1} |`,
  '',
  `公式 $E_${i} = mc^2$ 和 [链接${i}](https://example.com/${i})。`,
  '',
].join('\n'));
const article = ['---', 'title: 长文导出', '---', '', ...sections].join('\n');

function pdfText(file, page) {
  const args = page ? ['-f', String(page), '-l', String(page), '-layout', file, '-'] : ['-layout', file, '-'];
  return execFileSync('pdftotext', args, { encoding: 'utf8' });
}

test('a long article becomes a mended PDF of several pages', () => {
  const input = path.join(work, 'long.md');
  fs.writeFileSync(input, article);
  const run = spawnSync(binary, ['--export', 'pdf', input], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: path.join(home, 'data'), XDG_CACHE_HOME: path.join(home, 'cache'),
      XDG_CONFIG_HOME: path.join(home, 'config'), NO_AT_BRIDGE: '1' },
    encoding: 'utf8', timeout: 170000,
  });
  assert.equal(run.status, 0, run.stderr);
  const pdf = path.join(work, 'long.pdf');
  const info = execFileSync('pdfinfo', [pdf], { encoding: 'utf8' });
  const pages = Number(/^Pages:\s+(\d+)/m.exec(info)[1]);
  assert.ok(pages > 1, info);
  assert.match(info, /^Title:\s+长文导出$/m);

  const whole = pdfText(pdf);
  assert.doesNotMatch(whole, /[\u2e80-\u2fdf]/u, 'a CJK radical in place of an ideograph');
  for (let i = 0; i < 12; i += 1) {
    for (const piece of [`第${i + 1}节 长文页面`, `段落${i + 1}：一个很长的中文句子`, `codeLine${i}_7`, `行${i}乙`]) {
      assert.ok(whole.includes(piece), piece);
    }
  }
  const annotations = execFileSync('pdfinfo', ['-url', pdf], { encoding: 'utf8' }).trim().split('\n').slice(1)
    .map((line) => line.trim().split(/\s+/));
  for (let i = 0; i < 12; i += 1) {
    const found = annotations.find(([, , url]) => url === `https://example.com/${i}`);
    assert.ok(found, `link ${i}`);
    assert.ok(pdfText(pdf, Number(found[0])).includes(`链接${i}`), `link ${i} annotated on another page`);
  }
  for (let page = 1; page <= pages; page += 1) {
    const text = pdfText(pdf, page);
    for (let i = 0; i < 12; i += 1) {
      assert.equal(text.includes(`行${i}甲`), text.includes(`第二行${i}甲`), `table row ${i} split at page ${page}`);
    }
    // A code block is on one page: its first and last lines together or neither.
    for (let i = 0; i < 12; i += 1) {
      assert.equal(text.includes(`codeLine${i}_0`), text.includes(`codeLine${i}_7`), `code block ${i} split at page ${page}`);
    }
    const lines = text.split('\n').map((line) => line.trim()).filter(Boolean);
    if (page < pages) assert.doesNotMatch(lines.at(-1), /^第\d+节 长文页面$/, `heading last on page ${page}`);
  }
});
