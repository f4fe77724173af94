import test from 'node:test';
import assert from 'node:assert/strict';
import { baseName, titleOf } from '../../web/export/title.js';

test("an export's title: the header's, the first heading's, else the file's name", () => {
  const cases = [
    ['---\ntitle: 头部标题\n---\n\n# 一级\n', '头部标题'],
    ['text\n\n# 一级标题\n\nmore\n', '一级标题'],
    ['no heading at all\n', 'post'],
  ];
  for (const [markdown, title] of cases) assert.equal(titleOf(markdown, '/a/b/post.md'), title, markdown);
  assert.equal(baseName('/a/b/c.md'), 'c.md');
});
