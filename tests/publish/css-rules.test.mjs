import test from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './load-page-script.mjs';

const page = loadPageScripts('publish/css-rules.js');

const rulesOf = (...sheets) => page.collectStyleRules(page.combineStyleSheets(sheets));
const plain = (value) => JSON.parse(JSON.stringify(value));

test('combined list keeps sheet order and reaches into at-rules', () => {
  const rules = rulesOf(
    '#tavrin p{color:red}@media (max-width:1px){#tavrin h2{margin:0}}',
    'pre code.hljs{padding:1em}',
    '#tavrin pre::before{display:block}',
  );
  assert.deepEqual(plain(rules.map((rule) => rule.listText)),
    ['#tavrin p', '#tavrin h2', 'pre code.hljs', '#tavrin pre::before']);
});

test('declarations keep order, repeats and raw values; !important is not carried', () => {
  const [rule] = rulesOf('#tavrin h2{margin : 1em 0 !important;display:-webkit-box;display:flex;--x: 1}');
  assert.deepEqual(plain(rule.declarations),
    [['margin', '1em 0'], ['display', '-webkit-box'], ['display', 'flex'], ['--x', ' 1']]);
});

test('selectors are generated compactly; an unparsable list has none', () => {
  const [grouped, broken] = rulesOf('#tavrin  h1 , #tavrin > h2 span{x:y} h2:::{x:y}');
  assert.deepEqual(plain(grouped.selectors.map((s) => s.text)), ['#tavrin h1', '#tavrin>h2 span']);
  assert.equal(grouped.listText, '#tavrin h1,#tavrin>h2 span');
  assert.equal(broken.selectors, null);
  assert.equal(broken.listText, 'h2:::');
});

const keyCases = [
  ['#tavrin h2', { kind: 'tag', name: 'h2' }],
  ['#tavrin H2 SPAN', { kind: 'tag', name: 'SPAN' }],
  ['#tavrin .Footnote-num', { kind: 'class', name: 'Footnote-num' }],
  ['#tavrin p#intro.x', { kind: 'class', name: 'x' }],
  ['#tavrin pre code.hljs', { kind: 'class', name: 'hljs' }],
  ['#tavrin table tbody tr:nth-child(2n)', { kind: 'tag', name: 'tr' }],
  ['#tavrin p#intro', { kind: 'tag', name: 'p' }],
  ['#tavrin #intro', null],
  ['#tavrin *', null],
  ['#tavrin > :is(h1,h2)', null],
  ['#tavrin [data-x]', null],
  ['#tavrin .a\\:b', null],
  ['#tavrin svg|rect', null],
];
for (const [selector, key] of keyCases) {
  test(`selector key of "${selector}" is ${JSON.stringify(key)}`, () => {
    const [rule] = rulesOf(`${selector}{color:red}`);
    assert.deepEqual(plain(rule.selectors[0].key), key);
  });
}

const pseudoCases = [
  {
    name: 'the tag directly followed by the two-colon form counts, whatever comes before',
    css: '#tavrin .special h2::before{content:"x"}#tavrin h2.x::before{color:red}#tavrin h2::after{content:""}#tavrin h3::before{content:"y"}',
    tag: 'h2',
    before: [['content', '"x"']],
    after: [['content', '""']],
  },
  {
    name: 'one-colon form does not count',
    css: '#tavrin h2:before{content:"x"}',
    tag: 'h2',
    before: [],
    after: [],
  },
  {
    name: 'a list naming both goes to after only',
    css: '#tavrin blockquote::before,#tavrin blockquote::after{color:red}',
    tag: 'blockquote',
    before: [],
    after: [['color', 'red']],
  },
  {
    name: 'later rules replace values and keep first places',
    css: '#tavrin pre::before{display:block;height:1px}#tavrin pre::before{width:2px;display:inline}',
    tag: 'pre',
    before: [['display', 'inline'], ['height', '1px'], ['width', '2px']],
    after: [],
  },
  {
    name: 'rules inside media queries count; empty blocks add nothing',
    css: '@media print{#tavrin h1::after{content:"!"}}#tavrin h1::before{}',
    tag: 'h1',
    before: [],
    after: [['content', '"!"']],
  },
  {
    name: 'the tag is matched as text inside a longer name',
    css: '#tavrin th2::after{color:red}',
    tag: 'h2',
    before: [],
    after: [['color', 'red']],
  },
];
for (const { name, css, tag, before, after } of pseudoCases) {
  test(`pseudo-element declarations: ${name}`, () => {
    const maps = page.pseudoElementDeclarations(rulesOf(css), tag);
    assert.deepEqual(plain([...maps.before]), before);
    assert.deepEqual(plain([...maps.after]), after);
  });
}
