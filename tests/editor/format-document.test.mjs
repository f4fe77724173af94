// "格式化文档" on messy articles: the reprint renders as before, white space runs outside
// preformatted blocks (which show as one space) compared as one (front matter,
// formulas, diagrams, footnotes, HTML blocks and sized images untouched); a reprint that
// would render otherwise is refused.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { createParser } from '../support/markdown-parser.mjs';
import { FORMAT_REFUSED, formatMarkdown, shownHtml } from '../../web/editor/format-document.js';

const require = createRequire(import.meta.url);
const prettier = require('prettier/standalone');
const markdownPlugin = require('prettier/plugins/markdown');
const { parser } = createParser();
const render = (markdown) => parser.parse(markdown);
const format = (text, options = {}) => formatMarkdown(text, { prettier, plugins: [markdownPlugin], render, ...options });

const messy = {
  lists: '# Title\n* one\n+ two\n\n\n\n* three\n1) first\n1) second\n',
  table: '| 名称 | Qty |\n|:-|-:|\n| 苹果很好吃 | 3 |\n| b | 12345 |\n',
  'front matter': '---\ntitle:   Hello\ndescription: a  b\n---\n\n\n\nBody   text\n*  item\n',
  formulas: 'Inline $a_1 + b_2$ here.\n\n$$\n\\sum_{k=1}^{n} k\n$$\n\n\n* list $x$\n',
  mermaid: '```mermaid\nflowchart LR\n  A-->B\n```\n\n\n\ntext\n',
  footnotes: 'A claim[^1].\n\n\n[^1]:   The source.\n',
  'html block': '<div align="center">\n  <b>centred</b>\n</div>\n\n\n\nafter\n',
  'sized image': '![logo](a.png){width=120 height=80}\n\n\n\n* next\n',
  alerts: '> [!NOTE]\n> A note.\n\n\n\n> [!WARNING]\n> careful\n',
};

for (const [name, text] of Object.entries(messy)) {
  test(`formatting ${name} renders the same`, async () => {
    const result = await format(text);
    assert.equal(result.refused, undefined);
    assert.equal(shownHtml(render(result.text)), shownHtml(render(text)));
    assert.notEqual(result.text, text);
  });
}

test('the messy list and table come out tidy; front matter stays as written', async () => {
  assert.equal((await format(messy.lists)).text, '# Title\n\n- one\n\n* two\n\n- three\n\n1. first\n1. second\n');
  const table = (await format(messy.table)).text;
  assert.match(table, /^\| 名称       \|   Qty \|$/m);
  assert.ok((await format(messy['front matter'])).text.startsWith('---\ntitle:   Hello\ndescription: a  b\n---\n'));
});

test('a reprint that would render otherwise is refused', async () => {
  // prettier writes emphasis with underscores; a paragraph holding a display formula is
  // shown as written, so there the change shows.
  assert.deepEqual(await format('See $$x$$ and *bold* here\n'), { refused: FORMAT_REFUSED });
  const result = await format('a *b* c\n', { render: (markdown) => markdown });
  assert.deepEqual(result, { refused: FORMAT_REFUSED });
});

test('runs of white space count as one outside preformatted blocks only', () => {
  assert.equal(shownHtml('<p>a   b\n c</p>\n<pre><code>x   y\n</code></pre>\n'), '<p>a b c</p> <pre><code>x   y\n</code></pre> ');
});

test('an article already tidy comes back as it is', async () => {
  assert.deepEqual(await format('# Title\n\nText.\n'), { text: '# Title\n\nText.\n' });
});
