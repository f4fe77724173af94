// GitHub-style alerts: every built-in theme styles each kind; the Juejin copy (the
// post-processed Markdown) keeps the alert as written; the WeChat step turns the quote
// into a section that keeps its style, classes and content.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { root } from '../support/page-modules.mjs';
import { createParser } from '../support/markdown-parser.mjs';
import { ALERT_KINDS } from '../../web/render/alerts.js';
import { alertsToSections } from '../../web/publish/alert-sections.js';

const require = createRequire(import.meta.url);
const domino = require('@mixmark-io/domino');
const themesDir = path.join(root, 'web/themes');

for (const file of fs.readdirSync(themesDir).filter((name) => name.endsWith('.css'))) {
  test(`${file} styles every kind of alert`, () => {
    const css = fs.readFileSync(path.join(themesDir, file), 'utf8');
    assert.match(css, /#tavrin blockquote\.markdown-alert \{/);
    assert.match(css, /#tavrin \.markdown-alert-title \{/);
    for (const kind of Object.keys(ALERT_KINDS).filter((k) => k !== 'note')) {
      assert.match(css, new RegExp(`#tavrin blockquote\\.markdown-alert-${kind} \\{`), kind);
      assert.match(css, new RegExp(`#tavrin \\.markdown-alert-${kind} \\.markdown-alert-title \\{`), kind);
    }
  });
}

test('each kind renders with its title; the Juejin copy keeps the Markdown', () => {
  const { parser, state } = createParser();
  for (const [kind, { title }] of Object.entries(ALERT_KINDS)) {
    const markdown = `> [!${kind.toUpperCase()}]\n> Body of ${kind}.\n`;
    const html = parser.parse(markdown);
    assert.ok(html.startsWith(`<blockquote class="markdown-alert markdown-alert-${kind}">`), html);
    assert.ok(html.includes(`${title}</p>`), html);
    assert.equal(state.postprocessMarkdown, markdown);
  }
});

test('the WeChat copy carries an alert as a section with its style and content', () => {
  const doc = domino.createDocument('<section id="tavrin"><blockquote class="markdown-alert markdown-alert-tip" '
    + 'style="border-left: 4px solid #1a7f37;"><p class="markdown-alert-title">提示</p><p>Body</p></blockquote>'
    + '<blockquote><p>plain</p></blockquote></section>');
  const article = doc.getElementById('tavrin');
  alertsToSections(article);
  assert.equal(article.innerHTML, '<section class="markdown-alert markdown-alert-tip" '
    + 'style="margin: 1em 40px; border-left: 4px solid #1a7f37;"><p class="markdown-alert-title">提示</p><p>Body</p>'
    + '</section><blockquote><p>plain</p></blockquote>');
});
