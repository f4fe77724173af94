// Finding images, links, code fences and the title in Markdown, with their places; and
// what the pre-flight check concludes from them.
import test from 'node:test';
import assert from 'node:assert/strict';
import * as steps from '../../web/preflight/steps.js';
import * as references from '../../web/preflight/references.js';
import * as findings from '../../web/preflight/findings.js';

const page = { ...steps, ...references, ...findings };
// Results as plain data (no undefined fields, no prototypes), as the cases write them.
const plain = (fn) => (...args) => {
  const value = fn(...args);
  return value === undefined ? value : JSON.parse(JSON.stringify(value));
};
const [findMarkdownReferences, findFencedCodeBlocks, articleTitle, imageOrigin, sizeLevel, preflightFindings,
  characterCount, utf8Length, findingTotal] = ['findMarkdownReferences', 'findFencedCodeBlocks', 'articleTitle', 'imageOrigin',
  'sizeLevel', 'preflightFindings', 'characterCount', 'utf8Length', 'findingTotal'].map((name) => plain(page[name]));

// The references as [kind, address, line, ch]; each address must also sit at its offsets.
function summary(text) {
  return findMarkdownReferences(text).map((reference) => {
    assert.equal(text.slice(reference.start, reference.end), reference.address, 'offsets of the address');
    return [reference.kind, reference.address, reference.line, reference.ch];
  });
}

const referenceCases = [
  { name: 'inline image and link', text: 'a ![x](img/a.png) and [b](https://b.com/x)', expected: [['image', 'img/a.png', 0, 2], ['link', 'https://b.com/x', 0, 22]] },
  { name: 'image with a title and a size', text: '![a](../p.jpg "t") ![b](c.png){width=10}', expected: [['image', '../p.jpg', 0, 0], ['image', 'c.png', 0, 19]] },
  { name: 'address in angle brackets, parentheses inside', text: '![a](<my pic.png>) ![b](x_(1).png)', expected: [['image', 'my pic.png', 0, 0], ['image', 'x_(1).png', 0, 19]] },
  { name: 'image inside a link', text: '[![i](https://i.com/a.png)](https://l.com)', expected: [['link', 'https://l.com', 0, 0], ['image', 'https://i.com/a.png', 0, 1]] },
  { name: 'HTML img and a, quoted and bare', text: '<img alt="x" src="/abs/a.png">\n<a href=\'https://h.com\'>h</a> <img src=b.gif>', expected: [['image', '/abs/a.png', 0, 0], ['link', 'https://h.com', 1, 0], ['image', 'b.gif', 1, 30]] },
  { name: 'autolink and bare address, trailing punctuation dropped', text: 'see <https://a.com/x> or https://b.com/y.', expected: [['link', 'https://a.com/x', 0, 4], ['link', 'https://b.com/y', 0, 25]] },
  { name: 'reference-style uses point at their definition', text: '![one][logo] and ![logo] and [site][]\n\n[logo]: ./logo.png\n[Site]: <https://s.com>', expected: [['image', './logo.png', 0, 0], ['image', './logo.png', 0, 17], ['link', 'https://s.com', 0, 29]] },
  { name: 'fenced code, code spans and display math are skipped', text: '```md\n![no](a.png)\n```\n`![no](b.png)` ![yes](c.png)\n$$\n[x](y)\n$$\n~~~\nhttps://no.com\n~~~', expected: [['image', 'c.png', 3, 15]] },
  { name: 'the front-matter header is skipped', text: '---\ntitle: t\nurl: https://no.com\n---\n![a](a.png)', expected: [['image', 'a.png', 4, 0]] },
  { name: 'an unclosed header is text', text: '---\n![a](a.png)', expected: [['image', 'a.png', 1, 0]] },
  { name: 'escaped brackets make no image', text: '\\![a](a.png) !\\[b](b.png)', expected: [['link', 'a.png', 0, 2]] },
];

for (const { name, text, expected } of referenceCases) {
  test(`references: ${name}`, () => assert.deepEqual(summary(text), expected));
}

test('fenced code blocks are found by their opening line, nested fences included', () => {
  const text = 'a\n```js\nx\n```\n````\n```\ninner\n```\n````\n~~~\ny\n~~~\n';
  assert.deepEqual(findFencedCodeBlocks(text), [2, 14, 38]);
});

const titleCases = [
  { text: '---\ntitle: "Hello"\n---\n# Other', expected: { text: 'Hello', line: 1, ch: 0 } },
  { text: '---\ntitle:\n---\nbody', expected: { text: '', line: 1, ch: 0 } },
  { text: '---\nauthor: x\n---\n\n# Heading #\n', expected: { text: 'Heading', line: 4, ch: 0 } },
  { text: 'intro\n## not a title\n#hashtag', expected: null },
  { text: '#\n', expected: { text: '', line: 0, ch: 0 } },
];

for (const { text, expected } of titleCases) {
  test(`title of ${JSON.stringify(text)}`, () => assert.deepEqual(articleTitle(text), expected));
}

const cdn = 'https://mmbiz.qpic.cn';
const originCases = [
  ['https://mmbiz.qpic.cn/a/0', 'wechat'],
  ['http://mmbiz.qpic.cn/a/0', 'wechat'],
  ['https://mmbiz.qpic.cn.evil.com/a', 'foreign'],
  ['https://example.com/a.png', 'foreign'],
  ['//example.com/a.png', 'foreign'],
  ['./a.png', 'local'],
  ['/home/me/a.png', 'local'],
  ['file:///home/me/a.png', 'local'],
  ['data:image/png;base64,AAAA', 'embedded'],
  ['blob:tavrin://localhost/1', 'embedded'],
];

for (const [address, origin] of originCases) {
  test(`origin of ${address}`, () => assert.equal(imageOrigin(address, cdn), origin));
}

test('size levels turn to warning past 90% and to error past the limit', () => {
  const cases = [
    [{ characters: 18000, bytes: 900000 }, 'ok'],
    [{ characters: 18001, bytes: 0 }, 'warning'],
    [{ characters: 0, bytes: 900001 }, 'warning'],
    [{ characters: 20000, bytes: 1000000 }, 'warning'],
    [{ characters: 20001, bytes: 0 }, 'error'],
    [{ characters: 0, bytes: 1000001 }, 'error'],
  ];
  for (const [figures, level] of cases) assert.equal(sizeLevel(figures), level, JSON.stringify(figures));
});

test('characters are code points and bytes are UTF-8 bytes', () => {
  assert.equal(characterCount('a中😀'), 3);
  assert.equal(utf8Length('a中😀'), 1 + 3 + 4);
  assert.equal(utf8Length('\ud800x'), 3 + 1);
});

test('findings: each kind with its place, footnotes suggested only while off', () => {
  const text = [
    '![](./local.png) ![](https://mmbiz.qpic.cn/ok/0) ![](https://x.com/a.png) ![](data:image/png;base64,AA)',
    '[w](https://mp.weixin.qq.com/s/abc) [o](https://other.com) [t](#top)',
  ].join('\n');
  const findings = (footnotes) => preflightFindings({
    references: findMarkdownReferences(text),
    title: articleTitle(text),
    figures: { characters: 10, bytes: 10 },
    cdnPrefix: cdn,
    footnotes,
  });
  assert.deepEqual(findings(false).map((f) => [f.kind, f.line, f.ch]), [
    ['image-local', 0, 0], ['image-foreign', 0, 49], ['image-embedded', 0, 74],
    ['link-external', 1, 36], ['link-anchor', 1, 59], ['title-missing', 0, 0],
  ]);
  assert.match(findings(false)[3].message, /脚注/);
  assert.doesNotMatch(findings(true)[3].message, /脚注/);
});

test('size findings list the heaviest blocks until the article is back under 90%', () => {
  const heavyBlocks = [
    { kind: 'formula', bytes: 50000, characters: 0, line: 3, ch: 0 },
    { kind: 'code', bytes: 120000, characters: 900, line: 9, ch: 0 },
    { kind: 'formula', bytes: 1000, characters: 0, line: 12, ch: 4 },
  ];
  const over = preflightFindings({
    references: [], title: { text: 't', line: 0, ch: 0 }, figures: { characters: 100, bytes: 1050000 }, heavyBlocks, cdnPrefix: cdn,
  });
  assert.deepEqual(over.map((f) => [f.kind, f.line]), [['size-code', 9], ['size-formula', 3]]);
  const fine = preflightFindings({
    references: [], title: { text: 't', line: 0, ch: 0 }, figures: { characters: 100, bytes: 800000 }, heavyBlocks, cdnPrefix: cdn,
  });
  assert.deepEqual(fine, []);
});

// A very large article: the first hundred findings of each kind, then one entry per kind
// cut short with the count left out and the place of the first of them.
const bulkCases = [
  { name: 'under the cut, nothing is left out', images: 100, links: 0, anchors: 0, more: [] },
  { name: 'one over the cut', images: 101, links: 0, anchors: 0, more: [['image-local', 1]] },
  { name: 'every kind far over the cut', images: 5000, links: 20000, anchors: 150,
    more: [['image-local', 4900], ['link-external', 19900], ['link-anchor', 50]] },
];

for (const { name, images, links, anchors, more } of bulkCases) {
  test(`bounded findings: ${name}`, () => {
    const lines = [
      ...Array.from({ length: images }, (_, i) => `![](pics/${i}.png)`),
      ...Array.from({ length: links }, (_, i) => `[l](https://example.com/${i}) [w](https://mp.weixin.qq.com/s/${i})`),
      ...Array.from({ length: anchors }, (_, i) => `[a](#part${i})`),
    ];
    const text = `# T\n${lines.join('\n')}`;
    const findings = preflightFindings({
      references: findMarkdownReferences(text), title: articleTitle(text), figures: { characters: 1, bytes: 1 }, cdnPrefix: cdn,
    });
    const listed = (kind) => findings.filter((f) => f.kind === kind).length;
    assert.deepEqual([listed('image-local'), listed('link-external'), listed('link-anchor')],
      [Math.min(images, 100), Math.min(links, 100), Math.min(anchors, 100)]);
    const cut = findings.filter((f) => f.kind === 'more');
    assert.deepEqual(cut.map((f) => [f.of, f.count]), more);
    for (const entry of cut) {
      // The first finding left out: the 101st of its kind.
      const first = { 'image-local': 1 + 100, 'link-external': 1 + images + 100, 'link-anchor': 1 + images + links + 100 }[entry.of];
      assert.deepEqual([entry.line, entry.ch], [first, 0]);
      assert.match(entry.message, new RegExp(`^另有 ${entry.count} 处`));
    }
    assert.equal(findingTotal(findings), images + links + anchors);
  });
}

test('the scan in steps finds what it finds at once, in the order of the text', () => {
  const text = ['[r]: https://r.com', '![x][r] ![y](b.png) [z][r] <img src="c.png">', 'a [r] b ![](d.png)', ''].join('\n')
    .repeat(300);
  const steps = page.markdownReferenceSteps(text);
  let yields = 0;
  let step = steps.next();
  for (; !step.done; step = steps.next()) yields++;
  assert.ok(yields > 3, 'it yields between slices');
  const stepped = JSON.parse(JSON.stringify(step.value));
  assert.deepEqual(stepped, findMarkdownReferences(text));
  const ats = stepped.map((r) => r.at);
  assert.deepEqual(ats, [...ats].sort((a, b) => a - b));
  assert.equal(stepped.length, 300 * 6);
});

// A copy too long to parse in one step is measured by scanning its text.
const htmlTextCases = [
  ['<section id="tavrin"><p>中文😀</p></section>', 3],
  ['<p>a&amp;b&lt;c&gt;d&nbsp;e</p>', 9],
  ['<img alt="a>b" src="x.png" style="width: 1px">text', 4],
  ['<p title="&quot;>">x</p><!-- a comment > with <b>tags</b> -->y', 2],
  ['<svg viewBox="0 0 1 1"><path d="M0 0"></path></svg><style>p > a { color: red }</style>', 20],
  ['plain', 5],
  ['', 0],
];
for (const [html, characters] of htmlTextCases) {
  test(`characters of the text of ${JSON.stringify(html)}`, () => {
    assert.equal(page.runSteps(page.htmlTextCharacterSteps(html)), characters);
  });
}

test('the measuring steps agree with the whole-text measures on a long text', () => {
  const html = '<p style="color: red">中文 &amp; text 😀</p>'.repeat(20000);
  assert.equal(page.runSteps(page.utf8LengthSteps(html)), utf8Length(html));
  assert.equal(page.runSteps(page.htmlTextCharacterSteps(html)), characterCount('中文 & text 😀'.repeat(20000)));
  // Many tags without attributes before a far quote: each tag is not searched to it.
  const bare = `${'<b>x</b>'.repeat(200000)}<i title="q">y</i>`;
  assert.equal(page.runSteps(page.htmlTextCharacterSteps(bare)), 200001);
  const pairs = '😀'.repeat(70000);
  assert.equal(page.runSteps(page.utf8LengthSteps(pairs)), 4 * 70000);
});
