// A draft's fields read from the article, measured against WeChat's limits.
import test from 'node:test';
import assert from 'node:assert/strict';
import { draftFields, draftFindings, fieldMeasures, fieldProblems, frontMatterFields, missingCoverText } from '../../web/draft/fields.js';

const cases = [
  {
    name: 'every field from the header',
    text: '---\ntitle: "标题 一"\nauthor: 某人\ndescription: 摘要文字 # a comment\nsource: https://a.test/x\ncover: img/c.png\n---\n\n# Heading\n\n![a](b.png)\n',
    fields: { title: '标题 一', author: '某人', digest: '摘要文字', source: 'https://a.test/x', cover: 'img/c.png', coverFromHeader: true },
  },
  {
    name: 'the title from the first level-one heading, the cover from the first image',
    text: 'Intro\n\n## Not this\n\n# The title\n\n![first](one.jpg)\n\n![second](two.jpg)\n',
    fields: { title: 'The title', author: '', digest: '', source: '', cover: 'one.jpg', coverFromHeader: false },
  },
  {
    name: 'a header without a closing line is no header',
    text: '---\ntitle: x\n\n# Real\n',
    fields: { title: 'Real', author: '', digest: '', source: '', cover: null, coverFromHeader: false },
  },
  {
    name: 'a header that ends the text, keys repeated',
    text: '---\nauthor: first\nauthor: second\ncover: https://a.test/c.jpg\n---',
    fields: { title: '', author: 'first', digest: '', source: '', cover: 'https://a.test/c.jpg', coverFromHeader: true },
  },
  {
    name: 'images in code are not the cover',
    text: '# T\n\n```\n![no](code.png)\n```\n\n`![no](span.png)` and ![yes](real.png)\n',
    fields: { title: 'T', author: '', digest: '', source: '', cover: 'real.png', coverFromHeader: false },
  },
];

for (const { name, text, fields } of cases) {
  test(`fields: ${name}`, () => assert.deepEqual(draftFields(text), fields));
}

test('nested values and lists in the header are not taken as fields', () => {
  assert.deepEqual(frontMatterFields('---\ntags:\n  - a\n  - b\nmeta:\n  author: inner\n---\n'), { tags: '', meta: '' });
});

const field = (overrides) => ({ title: 'T', author: '', digest: '', source: '', cover: 'c.png', ...overrides });

const limits = [
  // [what, fields, problem (null: none)]
  ['fields within their limits', field({ title: '字'.repeat(32), author: '字'.repeat(16), digest: '字'.repeat(128), source: 'x'.repeat(1024) }), null],
  ['a title of 33 characters', field({ title: '字'.repeat(33) }), '标题有 33 字，公众号最多 32 字'],
  ['an empty title', field({ title: '  ' }), '文章没有标题'],
  ['an author of 17 characters', field({ author: 'a'.repeat(17) }), '作者有 17 字，公众号最多 16 字'],
  ['a digest of 129 characters', field({ digest: '摘'.repeat(129) }), '摘要有 129 字，公众号最多 128 字'],
  ['a link past 1 KB in UTF-8', field({ source: `https://a.test/${'链'.repeat(340)}` }), '原文链接有 1035 字节，公众号最多 1024 字节'],
  ['no cover', field({ cover: null }), missingCoverText],
  // Characters are code points: an emoji is one.
  ['32 emoji', field({ title: '😀'.repeat(32) }), null],
];

for (const [what, fields, problem] of limits) {
  test(`limits: ${what}`, () => {
    const problems = fieldProblems(fields);
    if (problem === null) assert.deepEqual(problems, []);
    else assert.ok(problems.length === 1 && problems[0].startsWith(problem), JSON.stringify(problems));
  });
}

test('the measures shown beside each field', () => {
  assert.deepEqual(fieldMeasures(field({ title: 'ab', source: '链' })), {
    title: { used: 2, limit: 32, unit: '字' },
    author: { used: 0, limit: 16, unit: '字' },
    digest: { used: 0, limit: 128, unit: '字' },
    source: { used: 3, limit: 1024, unit: '字节' },
  });
});

const findings = [
  { kind: 'image-local', line: 1, ch: 0, message: 'local' },
  { kind: 'more', of: 'image-foreign', count: 3, line: 2, ch: 0, message: 'more images' },
  { kind: 'link-external', line: 3, ch: 0, message: 'link' },
  { kind: 'more', of: 'link-external', count: 2, line: 4, ch: 0, message: 'more links' },
  { kind: 'title-missing', line: 0, ch: 0, message: 'no title' },
  { kind: 'size-formula', line: 5, ch: 0, message: 'heavy formula' },
];

test('of the pre-flight findings, images and the title are left out; within the limits all are warnings', () => {
  assert.deepEqual(draftFindings({ findings, level: 'warning', figures: { characters: 19000, bytes: 10 } }).map((f) => [f.message, f.level]),
    [['link', 'warning'], ['more links', 'warning'], ['heavy formula', 'warning']]);
  assert.deepEqual(draftFindings(null), []);
});

test('past a size limit the article and its heavy blocks are errors', () => {
  assert.deepEqual(draftFindings({ findings, level: 'error', figures: { characters: 100, bytes: 1200000 } }).map((f) => [f.message, f.level]), [
    ['文章超过公众号的上限（100 / 20,000 字 · 1.20 MB / 1 MB）', 'error'],
    ['link', 'warning'], ['more links', 'warning'], ['heavy formula', 'error'],
  ]);
});
