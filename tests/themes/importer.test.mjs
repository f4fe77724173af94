// The style-sheet importer: each rewriting rule as an input/output pair of CSS, the
// formatting, and two whole style sheets of the kinds users bring (a whole-page theme
// and a WeChat-editor theme) against their reviewed conversions.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import '../support/page-modules.mjs';
import { fixPseudoElements, formatCss, importCss, parseCss } from '../../web/csstree/handler.js';

const fixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures', 'import');

const cell = 'font-size:0.75em;padding:9px 12px;line-height:22px;color:#222;border:1px solid #d8d8d8;vertical-align:top';
const defaults = {
  image: '#tavrin img{max-width:100%;height:auto;margin:0 auto;display:block}',
  table: '#tavrin table{border-collapse:collapse;margin:1.4em auto;max-width:100%;table-layout:fixed;' +
    'text-align:left;overflow:auto;display:table;word-wrap:break-word;word-break:break-all}',
  cell: `#tavrin table td{${cell}}`,
  headerCell: `#tavrin table th{${cell};font-weight:bold;background-color:#f0f0f0}`,
};
const allDefaults = defaults.image + defaults.table + defaults.cell + defaults.headerCell;

test('fixPseudoElements writes the four old pseudo-elements with two colons', () => {
  const cases = [
    ['h2:before{}', 'h2::before{}'],
    ['h2:after,p:first-line,p:first-letter{}', 'h2::after,p::first-line,p::first-letter{}'],
    ['h2::before{}', 'h2::before{}'],
    ['a:hover,li:first-child{}', 'a:hover,li:first-child{}'],
    ['p{content:"a:after"}', 'p{content:"a::after"}'],
    [':before{}', ':before{}'],
  ];
  for (const [input, expected] of cases) assert.equal(fixPseudoElements(input), expected, input);
});

// [name, input, output]; the output ends with the default rules the input leaves missing.
const conversions = [
  ['body sets the article', 'body { font-size: 15px }', `#tavrin{font-size:15px}${allDefaults}`],
  ['a first allowed type is scoped', 'h1{color:red}', `#tavrin h1{color:red}${allDefaults}`],
  ['the universal selector is scoped', '*{margin:0}', `#tavrin *{margin:0}${allDefaults}`],
  ['an allowed type further on stays', 'h1 span{color:red}', `#tavrin h1 span{color:red}${allDefaults}`],
  ['a page id becomes the article', '#page h2{color:red}', `#tavrin h2{color:red}${allDefaults}`],
  ['a child combinator stays', 'li > p{margin:0}', `#tavrin li>p{margin:0}${allDefaults}`],
  ['html and body both become the article', 'html, body{margin:0}', `#tavrin,#tavrin{margin:0}${allDefaults}`],
  ['page and container in one selector match as one', 'html body p{color:red}',
    `#tavrin p{color:red}${allDefaults}`],
  ['the body around the container id', 'body #write h1{color:red}', `#tavrin h1{color:red}${allDefaults}`],
  ['the body as the container parent', 'body > #write{padding:0}', `#tavrin{padding:0}${allDefaults}`],
  ['an unknown class drops the rule', '.post h1{color:red}', allDefaults],
  ['a state pseudo-class drops the rule', 'a:hover{color:red}', allDefaults],
  ['an attribute selector drops the rule', 'input[type=checkbox]{margin:0}', allDefaults],
  ['an unknown type drops the rule, so the image default comes', 'figure img{width:50%}', allDefaults],
  ['type names are compared in their case', 'H1{color:red}', allDefaults],
  ['only the matching selectors of a list stay', 'h1, .toc{color:red}', `#tavrin h1{color:red}${allDefaults}`],
  ['an old pseudo-element gets two colons', 'h2:before{content:"#"}',
    `#tavrin h2::before{content:"#"}${allDefaults}`],
  ['a pseudo-element without content gets an empty one', '#tavrin h2::after{color:red}',
    `#tavrin h2::after{content:"";color:red}${allDefaults}`],
  ['first-line is dropped after getting two colons', 'p:first-line{color:red}', allDefaults],
  ['other pseudo-elements drop the rule', 'li::marker{color:red}p::selection{color:red}', allDefaults],
  ['at-rules go with what they hold', '@charset "utf-8";@import url(a.css);@font-face{font-family:x;src:url(x.woff)}' +
    '@media screen{h1{color:red}}@keyframes spin{to{opacity:1}}h2{color:blue}',
  `#tavrin h2{color:blue}${allDefaults}`],
  ['an empty rule goes', 'h1{}h2{;}', allDefaults],
  ['nth-child stays', 'tr:nth-child(2n){background:#eee}', `#tavrin tr:nth-child(2n){background:#eee}${allDefaults}`],
  ['a rule beginning with a pseudo-class goes', ':nth-child(2){color:red}', allDefaults],
  ['a rule beginning with a combinator goes', '> p{color:red}', allDefaults],
  [':root stays unscoped', ':root{--main:#333}', `:root{--main:#333}${allDefaults}`],
  ['heading text span', '#page h2 .content{color:red}', `#tavrin h2 span{color:red}${allDefaults}`],
  ['heading prefix span', '#page h2 .prefix{width:4px}', `#tavrin h2::before{content:"";width:4px}${allDefaults}`],
  ['heading suffix span', '#page h2 .suffix{content:"~"}', `#tavrin h2::after{content:"~"}${allDefaults}`],
  ['a suffix behind a child combinator', '#page h2>.suffix{width:4px}',
    `#tavrin h2::after{content:"";width:4px}${allDefaults}`],
  ['a bare content class becomes an unscoped span', '.content{color:red}', `span{color:red}${allDefaults}`],
  ['a span of class content stays one span', '#page h2 span.content{color:red}',
    `#tavrin h2 span{color:red}${allDefaults}`],
  ['the footnote classes are scoped', '.footnote{color:red}#footnotes p{margin:0}#page .footnote-num{color:blue}',
    `#tavrin .footnote{color:red}#footnotes p{margin:0}#tavrin .footnote-num{color:blue}${allDefaults}`],
  ['a cell rule gets a border and keeps its own declarations after it', 'td { padding: 4px }',
    `#tavrin td{border:1px solid #d8d8d8;padding:4px}${defaults.image}${defaults.table}${defaults.headerCell}`],
  ['a side border is not a border', 'th{border-left:2px solid red}',
    `#tavrin th{border:1px solid #d8d8d8;border-left:2px solid red}${defaults.image}${defaults.table}${defaults.cell}`],
  ['a cell rule with a border keeps it alone', 'td{border:none}',
    `#tavrin td{border:none}${defaults.image}${defaults.table}${defaults.headerCell}`],
  ['only the first selector of a list counts', 'td, th{padding:4px}',
    `#tavrin td,#tavrin th{border:1px solid #d8d8d8;padding:4px}${defaults.image}${defaults.table}${defaults.headerCell}`],
  ['a table rule gets border-collapse', 'table{width:100%}',
    `#tavrin table{border-collapse:collapse;width:100%}${defaults.image}${defaults.cell}${defaults.headerCell}`],
  ['a table rule with border-collapse keeps its own', 'table{border-collapse:separate}',
    `#tavrin table{border-collapse:separate}${defaults.image}${defaults.cell}${defaults.headerCell}`],
  ['an image rule gets max-width', 'img { width: 80% }',
    `#tavrin img{max-width:100%;width:80%}${defaults.table}${defaults.cell}${defaults.headerCell}`],
  ['an image rule with max-width keeps its own', 'p img{max-width:60%}',
    `#tavrin p img{max-width:60%}${defaults.table}${defaults.cell}${defaults.headerCell}`],
  ['comments go except top-level ones that begin with an exclamation mark',
    '/*! kept */ /* dropped */ h1{/* dropped */color:red}', `/*! kept */#tavrin h1{color:red}${allDefaults}`],
  ['values stay as written', 'h1{background:url("a:after.png") , linear-gradient( red,blue )}',
    `#tavrin h1{background:url("a::after.png") , linear-gradient( red,blue )}${allDefaults}`],
  ['an unreadable top-level piece stays raw', 'h1{color:red} @@@ ;', `#tavrin h1{color:red}@@@ ;${allDefaults}`],
  ['uses of defined properties take the plain form',
    ':root{--main:#333}p{color:var( --main );border-color:var(--main, red)}',
    `:root{--main:#333}#tavrin p{color:var(--main);border-color:var(--main)}${allDefaults}`],
  ['an undefined property with a fallback becomes the fallback', 'p{color:var(--nowhere, rgb(1, 2, 3))}',
    `#tavrin p{color:rgb(1, 2, 3)}${allDefaults}`],
  ['an undefined property without a fallback stays', 'p{color:var(--nowhere)}',
    `#tavrin p{color:var(--nowhere)}${allDefaults}`],
];

test('parseCss rewrites each kind of rule as the theme layout needs', () => {
  for (const [name, input, expected] of conversions) assert.equal(parseCss(input, 1), expected, name);
});

test('without compatibility mode 1 the heading spans are unknown classes', () => {
  const input = '#page h2 .content{color:red}#page h2 .prefix{width:4px}#page h2 .suffix{width:4px}';
  assert.equal(parseCss(input, 0), allDefaults);
});

test('parseCss does not fail on text that is no style sheet', () => {
  for (const input of ['', '}}}{{{', '<html><body>x</body></html>', 'h1{color:"open', '\u0000\uffff', '@media{']) {
    assert.equal(typeof parseCss(input, 1), 'string', JSON.stringify(input));
  }
});

test('formatCss indents by four spaces and breaks only past 128 columns', async () => {
  assert.equal(await formatCss('#tavrin p{color:red;margin:0}'), '#tavrin p {\n    color: red;\n    margin: 0;\n}\n');
  const values = (count) => Array(count).fill('1px').join(' ');
  // 4 + "margin: " + 29 values and the semicolon make 128 columns.
  assert.equal(await formatCss(`#tavrin h1{margin:${values(29)}}`), `#tavrin h1 {\n    margin: ${values(29)};\n}\n`);
  assert.equal(await formatCss(`#tavrin h1{margin:${values(30)}}`),
    `#tavrin h1 {\n    margin: ${values(29)}\n        1px;\n}\n`);
});

test('formatCss rejects with the formatter\'s error what is not CSS', async () => {
  for (const input of ['p{color:"unclosed}', 'h1{color:red}}', '#tavrin p{color:red} {']) {
    await assert.rejects(formatCss(input), (error) => /CssSyntaxError|Unclosed|Unknown word|Unexpected/.test(String(error)),
      input);
  }
});

test('importCss converts in compatibility mode 1 and formats', async () => {
  assert.equal(await importCss('#nice h2 .content{color:red}img{width:50%}table{}td{}th{color:blue}'),
    '#tavrin h2 span {\n    color: red;\n}\n#tavrin img {\n    max-width: 100%;\n    width: 50%;\n}\n' +
    '#tavrin th {\n    border: 1px solid #d8d8d8;\n    color: blue;\n}\n' +
    `${(await formatCss(defaults.table + defaults.cell))}`);
  await assert.rejects(importCss('p{color:"unclosed}'));
});

test('importCss refuses a file past 512 KB before converting it', async () => {
  const filler = `/*${'x'.repeat(512 * 1024)}*/`;
  await assert.rejects(importCss(`h1{color:red}${filler}`), /样式表文件过大/);
  assert.match(await importCss(`h1{color:red}/*${'x'.repeat(1000)}*/`), /^#tavrin h1 \{/);
});

test('importCss drops rules nested past 64 blocks and says so at the top', async () => {
  for (const depth of [1000, 40000]) {
    const sheet = `h1{color:blue}${'#tavrin p{'.repeat(depth)}color:red${'}'.repeat(depth)}`;
    const imported = await importCss(sheet);
    assert.ok(imported.startsWith('/* 样式嵌套过深，超出 64 层的规则已忽略。 */\n#tavrin h1 {'), `${depth}: ${imported.slice(0, 80)}`);
    assert.doesNotMatch(imported, /color: red/, String(depth));
  }
  assert.doesNotMatch(await importCss(`${'@media x{'.repeat(63)}h1{color:red}${'}'.repeat(63)}`), /嵌套/);
});

// Reviewed by eye once: every rule of the original either appears in its converted
// form or is gone for a reason the importer documents.
for (const name of ['whole-page', 'wechat-editor']) {
  test(`the ${name} theme converts to its reviewed form`, async () => {
    const input = fs.readFileSync(path.join(fixtures, `${name}.css`), 'utf8');
    const expected = fs.readFileSync(path.join(fixtures, `${name}.out.css`), 'utf8');
    assert.equal(await importCss(input), expected);
  });
}
