import test from 'node:test';
import assert from 'node:assert/strict';
import '../support/page-modules.mjs';
import { cascadeOrder, collectStyleRules, combineStyleSheets, packSpecificity } from '../../web/publish/css-rules.js';

const rulesOf = (...sheets) => collectStyleRules(combineStyleSheets(sheets));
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

test('declarations keep order, repeats, raw values and their importance', () => {
  const [rule] = rulesOf('#tavrin h2{margin : 1em 0 !important;display:-webkit-box;display:flex;--x: 1}');
  assert.deepEqual(plain(rule.declarations),
    [['margin', '1em 0', true], ['display', '-webkit-box', false], ['display', 'flex', false], ['--x', ' 1', false]]);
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

const specificityCases = [
  ['#tavrin', [1, 0, 0]],
  ['#tavrin pre code', [1, 0, 2]],
  ['code.hljs', [0, 1, 1]],
  ['pre code.hljs', [0, 1, 2]],
  ['#tavrin table tr:nth-child(2n)', [1, 1, 2]],
  ['#tavrin li:nth-child(2n of .x)', [1, 2, 1]],
  ['#tavrin :is(h1, .a, #b) p', [2, 0, 1]],
  ['#tavrin :not(.a, p)', [1, 1, 0]],
  ['#tavrin :where(#a, .b) p', [1, 0, 1]],
  ['#tavrin *', [1, 0, 0]],
  ['#tavrin [data-x] a', [1, 1, 1]],
  ['#tavrin h2::before', [1, 0, 2]],
  ['#tavrin h2:before', [1, 0, 2]],
  ['#tavrin h2 a:hover', [1, 1, 2]],
];
for (const [selector, expected] of specificityCases) {
  test(`specificity of "${selector}" is ${expected.join(',')}`, () => {
    const [rule] = rulesOf(`${selector}{color:red}`);
    assert.equal(rule.selectors[0].specificity, packSpecificity(expected));
  });
}

// The element that a pseudo-element rule decorates is named by its whole selector.
const pseudoCases = [
  ['#tavrin blockquote blockquote::before', 'before', '#tavrin blockquote blockquote'],
  ['#tavrin h2.x::after', 'after', '#tavrin h2.x'],
  ['#tavrin h3:after', 'after', '#tavrin h3'],
  ['#tavrin ::before', 'before', '#tavrin *'],
  ['#tavrin>p::before', 'before', '#tavrin>p'],
  ['#tavrin p::first-line', 'other', null],
  ['#tavrin li::marker', 'other', null],
  ['#tavrin h2::before:hover', 'other', null],
  ['#tavrin h2', null, null],
];
for (const [selector, pseudo, hostText] of pseudoCases) {
  test(`pseudo-element of "${selector}": ${pseudo} on ${hostText}`, () => {
    const [rule] = rulesOf(`${selector}{color:red}`);
    assert.deepEqual([rule.selectors[0].pseudo, rule.selectors[0].hostText], [pseudo, hostText]);
  });
}

// What the preview's cascade shows for one element, given the rules that reach it (in
// list order) and its own inline style: the triples in the order in which writing each
// over the last gives that look. Written with the engine's own semantics, last write
// wins per property, so only the final value per property is compared here.
const entry = (specificity, order, ...declarations) => ({
  specificity: packSpecificity(specificity), order,
  declarations: declarations.map(([p, v, important = false]) => [p, v, important]),
});
const finalValues = (written) => Object.fromEntries(written.map(([p, v, important]) => [p, important ? `${v} !important` : v]));
const cascadeCases = [
  {
    name: 'a more specific theme rule beats a later highlight rule (code padding)',
    entries: [entry([1, 0, 2], 0, ['padding', '0']), entry([0, 1, 1], 1, ['padding', '3px 5px'])],
    expected: { padding: '0' },
  },
  {
    name: 'the element\'s own inline style beats the sheets (image size)',
    entries: [entry([1, 0, 1], 0, ['height', 'auto'], ['width', '85%'])],
    own: [['width', '120px'], ['height', '60px']],
    expected: { height: '60px', width: '120px' },
  },
  {
    name: 'a later, less specific rule loses',
    entries: [entry([1, 0, 2], 0, ['color', 'red']), entry([1, 0, 1], 1, ['color', 'green'])],
    expected: { color: 'red' },
  },
  {
    name: 'equal specificity: the later rule wins',
    entries: [entry([1, 0, 1], 0, ['color', 'red']), entry([1, 0, 1], 1, ['color', 'green'])],
    expected: { color: 'green' },
  },
  {
    name: 'an important declaration beats a more specific rule and the own style, and keeps its flag',
    entries: [entry([1, 0, 1], 0, ['color', 'red', true]), entry([2, 0, 0], 1, ['color', 'green'])],
    own: [['color', 'blue']],
    expected: { color: 'red !important' },
  },
  {
    name: 'an own important declaration beats an important sheet declaration',
    entries: [entry([1, 0, 1], 0, ['color', 'red', true])],
    own: [['color', 'blue', true]],
    expected: { color: 'blue !important' },
  },
];
for (const { name, entries, own = [], expected } of cascadeCases) {
  test(`cascade: ${name}`, () => {
    const written = cascadeOrder(entries, own.map(([p, v, important = false]) => [p, v, important]));
    assert.deepEqual(finalValues(written), expected);
  });
}

test('cascade writes a lower rule\'s shorthand before a higher rule\'s longhand', () => {
  const written = cascadeOrder([
    entry([1, 0, 2], 0, ['padding-left', '0']),
    entry([1, 0, 1], 1, ['padding', '1em']),
  ]);
  assert.deepEqual(plain(written), [['padding', '1em', false], ['padding-left', '0', false]]);
});
