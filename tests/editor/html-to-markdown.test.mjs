// Pasted HTML as Markdown: each fixtures/paste/<name>.html (a blog post, code blocks, a
// WeChat article, a spreadsheet selection, a hostile page) must give <name>.md. The
// document comes from turndown's own DOM (domino), as node has none. Regenerate a
// fixture by deleting its .md and running with UPDATE_FIXTURES=1, then read it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { root } from '../support/page-modules.mjs';
import { createParser } from '../support/markdown-parser.mjs';
import { createHtmlToMarkdown, withoutTracking } from '../../web/editor/html-to-markdown.js';

const require = createRequire(import.meta.url);
const domino = require('@mixmark-io/domino');
const TurndownService = require('turndown');
const { gfm } = require('turndown-plugin-gfm');

const pictures = [];
const convert = createHtmlToMarkdown({
  TurndownService, gfm, pictureAddress: (src) => { pictures.push(src); return `pasted-picture-${pictures.length}`; },
});
const markdownOf = (html) => convert(domino.createDocument(html).body);

const dir = path.join(root, 'tests/editor/fixtures/paste');
for (const file of fs.readdirSync(dir).filter((f) => f.endsWith('.html')).sort()) {
  const name = file.slice(0, -5);
  test(`paste fixture ${name}`, () => {
    const markdown = `${markdownOf(fs.readFileSync(path.join(dir, file), 'utf8'))}\n`;
    const expectedPath = path.join(dir, `${name}.md`);
    if (!fs.existsSync(expectedPath) && process.env.UPDATE_FIXTURES) fs.writeFileSync(expectedPath, markdown);
    assert.equal(markdown, fs.readFileSync(expectedPath, 'utf8'));
  });
}

test('the hostile page renders without script', () => {
  const { parser } = createParser();
  const html = parser.parse(markdownOf(fs.readFileSync(path.join(dir, 'hostile-page.html'), 'utf8')));
  assert.doesNotMatch(html, /<(?:script|iframe|img|form|style)\b|<[a-z][^>]*\son\w+=|javascript:/i);
});

test('a data: picture goes to the picture hook; a lazily loaded one takes its real address', () => {
  pictures.length = 0;
  const markdown = markdownOf('<p><img src="data:image/png;base64,iVBORw0KGgo=" alt="shot">'
    + '<img src="data:image/svg+xml,%3Csvg%3E" data-src="https://a.example/p.png"></p>');
  assert.equal(markdown, '![shot](pasted-picture-1)![](https://a.example/p.png)');
  assert.deepEqual(pictures, ['data:image/png;base64,iVBORw0KGgo=']);
});

test('tracking parameters leave addresses, other parameters stay', () => {
  assert.equal(withoutTracking('https://a.example/p?utm_source=x&id=3&fbclid=9#top'), 'https://a.example/p?id=3#top');
  assert.equal(withoutTracking('https://a.example/p?utm_source=x'), 'https://a.example/p');
  assert.equal(withoutTracking('mailto:a@b.c?subject=x'), 'mailto:a@b.c?subject=x');
});
