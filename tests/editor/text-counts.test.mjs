// The status line's counts: characters without white space, CJK characters as words of
// their own, the reading time rounded up.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { countsLine, textCounts } from '../../web/editor/text-counts.js';

const cases = [
  // [text, characters, words, minutes]
  ['', 0, 0, 0],
  ['  \n\t ', 0, 0, 0],
  ['Hello world', 10, 2, 1],
  ["It's a well-known e.g. 3.14 value", 28, 6, 1],
  ['中文字数', 4, 4, 1],
  ['用 Markdown 写作', 11, 4, 1],
  ['# 标题\n\n- 一项 **bold**', 14, 5, 1],
  ['日本語とカタカナ、한국어', 12, 11, 1],
  ['字'.repeat(401), 401, 401, 2],
  [Array(201).fill('word').join(' '), 804, 201, 2],
];

for (const [text, characters, words, minutes] of cases) {
  test(`counts of ${JSON.stringify(text.slice(0, 30))}`, () => {
    assert.deepEqual(textCounts(text), { characters, words, minutes });
  });
}

test('the status line', () => {
  assert.equal(countsLine({ characters: 12, words: 5, minutes: 1 }), '12 字符 · 5 词 · 约 1 分钟');
});
