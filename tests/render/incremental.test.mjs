// The incremental converter must give exactly the HTML of the parser's own parse(),
// on varied articles and along sequences of edits that reuse its caches.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createParser, marked } from '../support/markdown-parser.mjs';
import { root } from '../support/page-modules.mjs';
import { createIncrementalConverter } from '../../web/render/incremental.js';
import { editArticle, generateArticle, randomSource } from '../support/corpus.mjs';

const { parser, state } = createParser();

function newConverter() {
  return createIncrementalConverter({ parser, Lexer: marked.Lexer, Parser: marked.Parser });
}

function assertSameAsParse(converter, text, label) {
  let expected;
  let expectedError = null;
  try {
    expected = parser.parse(text);
  } catch (error) {
    expectedError = error;
  }
  const expectedMarkdown = state.postprocessMarkdown;
  if (expectedError) {
    assert.throws(() => converter.convert(text), label);
    return;
  }
  const actual = converter.convert(text);
  assert.equal(state.postprocessMarkdown, expectedMarkdown, label);
  if (actual !== expected) {
    fs.writeFileSync(path.join(root, 'tests/render/.last-mismatch.md'), text);
    assert.equal(actual, expected, `${label} (input kept in tests/render/.last-mismatch.md)`);
  }
}

test('fixtures convert the same both ways', () => {
  const dir = path.join(root, 'tests/render/fixtures');
  for (const file of fs.readdirSync(dir).filter((f) => f.endsWith('.md'))) {
    assertSameAsParse(newConverter(), fs.readFileSync(path.join(dir, file), 'utf8'), file);
  }
});

test('hand-written cases where blocks reach across blank lines', () => {
  const cases = [
    '- a\n\n- b\n\nc\n\n- d\n\n  e\n',
    '```\ncode\n\nstill code\n\n```\n\nafter\n',
    '```\nunclosed\n\nrest\n',
    '<pre>\nraw\n\ntext\n</pre>\n\nafter\n',
    '<!--\ncomment\n\n-->\n\nafter\n',
    '[a]\n\n[a]: http://one\n\n[a]: http://two\n\n[a]\n',
    '> quote\n\n> [r]: http://q\n\n[r]\n',
    'para <a href="x">\n\nhttps://example.com\n\n</a> https://example.com\n',
    'para <code>\n\n<b>x</b> & y\n\n</code> & z\n',
    '| a |\n|---|\n| 1 |\n\nafter\n\n| b |\n|---|\n',
    '# h\n\n    code\n\n    more\n\nend\n',
    'para\n\n    code after blank\n',
    'text\n\n===\n\n---\n\n***\n',
    '1. one\n\n\n2. two\n\n3) three\n',
    '- [ ] task\n\n- [x] loose task\n\n- [ ] again\n',
    '\t- tab list\n\n\tcode?\n\n \t mixed\n',
    'a\r\n\r\nb\r\n',
    '$$\nx\n\ny\n$$\n\nafter\n',
    '',
    '\n\n\n',
    '---\ntitle: [bad\n---\nBody\n',
  ];
  for (const text of cases) assertSameAsParse(newConverter(), text, JSON.stringify(text));
});

test('generated articles, then sequences of random edits', () => {
  for (const seed of [1, 2, 3]) {
    const converter = newConverter();
    const random = randomSource(seed * 7919);
    let text = generateArticle(6000, seed);
    assertSameAsParse(converter, text, `article ${seed}`);
    for (let step = 0; step < 300; step += 1) {
      text = editArticle(text, random);
      assertSameAsParse(converter, text, `article ${seed}, edit ${step}`);
    }
  }
});

test('typing an article from its first character to its last', () => {
  const converter = newConverter();
  const article = generateArticle(1500, 9);
  for (let length = 0; length <= article.length; length += 1) {
    assertSameAsParse(converter, article.slice(0, length), `prefix of ${length}`);
  }
});

// A keystroke's conversion reuses the last text's segments before and after the edit;
// repeated blocks make a wrongly placed reuse give other HTML.
test('edits between repeated blocks, at segment edges and across them', () => {
  const block = '- item\n  continued\n\n```js\nlet x = 1;\n```\n\nPlain *text* [link][r]\n\n';
  const article = `${block.repeat(6)}[r]: https://example.com/r\n`;
  const at = (text, needle, nth) => {
    let index = -1;
    for (let n = 0; n <= nth; n += 1) index = text.indexOf(needle, index + 1);
    return index;
  };
  const edits = [
    ['a letter inside the third list', (t) => { const i = at(t, 'item', 2); return t.slice(0, i) + 'x' + t.slice(i); }],
    ['a blank line removed between two blocks', (t) => { const i = at(t, '\n\n```', 3); return t.slice(0, i) + t.slice(i + 1); }],
    ['a fence opened and never closed', (t) => { const i = at(t, 'Plain', 1); return `${t.slice(0, i)}\`\`\`\n${t.slice(i)}`; }],
    ['a paragraph joined to the list before it', (t) => { const i = at(t, '\n\nPlain', 4); return t.slice(0, i) + t.slice(i + 1); }],
    // The line after a segment decides where the segment's blocks end.
    ['a fence indented into the list before it', (t) => { const i = at(t, '```js', 2); return `${t.slice(0, i)}  ${t.slice(i)}`; }],
    ['a block at the very start', (t) => `# Title\n\n${t}`],
    ['the definition removed', (t) => t.slice(0, t.indexOf('[r]:'))],
    ['text appended to the last line', (t) => `${t}more`],
  ];
  for (const [name, edit] of edits) {
    const converter = newConverter();
    assertSameAsParse(converter, article, 'before');
    let text = article;
    // Each edit, undone and done again, as typing and deleting go.
    for (let round = 0; round < 2; round += 1) {
      text = edit(article);
      assertSameAsParse(converter, text, name);
      assertSameAsParse(converter, article, `${name}, undone`);
    }
  }
});
