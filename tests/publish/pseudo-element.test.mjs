import test from 'node:test';
import assert from 'node:assert/strict';
import '../support/page-modules.mjs';
import { packSpecificity } from '../../web/publish/css-rules.js';
import { pseudoDeclarationMap, pseudoElementParts, pseudoElementShown } from '../../web/publish/pseudo-element.js';

const svg = '<svg xmlns="http://www.w3.org/2000/svg"><circle r="1"/></svg>';
const base64Svg = Buffer.from(svg).toString('base64');

const cases = [
  {
    name: 'quoted content becomes its text; without a display the stand-in stays inline',
    map: [['content', '"“"'], ['color', 'red']],
    parts: { text: '“', markup: null, images: [], style: 'display: inline; color: red' },
  },
  {
    name: 'escapes and quotes inside strings are read as the engine reads them',
    map: [['content', String.raw`"\201C" ' it\'s ' "\"" '\a7 x'`], ['display', 'block']],
    parts: { text: '\u201c it\'s "§x', markup: null, images: [], style: 'display: block' },
  },
  {
    name: 'counters add nothing; open and close quotes are marks',
    map: [['content', 'counter(x) ". " open-quote close-quote'], ['display', 'inline-block']],
    parts: { text: '. \u201c\u201d', markup: null, images: [], style: 'display: inline-block' },
  },
  {
    name: 'important values keep their flag in the style',
    map: [['content', '"x" !important'], ['display', 'block !important'], ['color', 'red']],
    parts: { text: 'x', markup: null, images: [], style: 'display: block !important; color: red' },
  },
  {
    name: 'two quotes give an empty text',
    map: [['content', "''"], ['display', 'block']],
    parts: { text: '', markup: null, images: [], style: 'display: block' },
  },
  {
    name: 'content held in a url() is drawn like a background',
    map: [['content', 'url("https://example.com/mark.png")'], ['display', 'block']],
    parts: { text: '', markup: null, images: ['https://example.com/mark.png'], style: 'display: block' },
  },
  {
    name: 'UTF-8 SVG is percent-decoded into markup',
    map: [['content', '""'], ['background', 'url("data:image/svg+xml;utf8,<svg><circle fill=\'%23f00\' r=\'1\'/></svg>")'], ['height', '16px']],
    parts: { text: '', markup: "<svg><circle fill='#f00' r='1'/></svg>", images: [], style: 'display: inline; height: 16px' },
  },
  {
    name: 'Base64 SVG is decoded into markup',
    map: [['content', "''"], ['background-image', `url(data:image/svg+xml;base64,${base64Svg})`], ['display', 'block']],
    parts: { text: '', markup: svg, images: [], style: 'display: block' },
  },
  {
    name: 'http address becomes an image',
    map: [['background', "url('https://example.com/a.png') no-repeat"], ['display', 'inline-block']],
    parts: { text: '', markup: null, images: ['https://example.com/a.png'], style: 'display: inline-block' },
  },
  {
    name: 'PNG data address matches nothing and is dropped',
    map: [['background', 'url(data:image/png;base64,iVBORw0KGgo=)'], ['width', '10px']],
    parts: { text: '', markup: null, images: [], style: 'display: inline; width: 10px' },
  },
  {
    name: 'markup replaces earlier images, later images follow it',
    map: [
      ['border-image', 'url(http://a.example/1.png)'],
      ['background', `url(data:image/svg+xml;utf8,${svg})`],
      ['list-style-image', 'url(http://a.example/2.png)'],
    ],
    parts: { text: '', markup: svg, images: ['http://a.example/2.png'], style: 'display: inline' },
  },
];

for (const { name, map, parts } of cases) {
  test(`pseudo-element parts: ${name}`, () => {
    const entries = new Map(map);
    assert.deepEqual(JSON.parse(JSON.stringify(pseudoElementParts(entries))), parts);
    assert.ok(!entries.has('content'));
  });
}

test('broken percent escape in a UTF-8 SVG throws', () => {
  assert.throws(() => pseudoElementParts(new Map([['background', 'url(data:image/svg+xml;utf8,<svg>%zz</svg>)']])));
});

test('text that is not Base64 throws', () => {
  assert.throws(() => pseudoElementParts(new Map([['background', 'url(data:image/svg+xml;base64,@@@)']])));
});

const shownCases = [
  [[['content', '""']], true],
  [[['content', 'none']], false],
  [[['content', 'normal']], false],
  [[['color', 'red'], ['display', 'block']], false],
  [[['content', '"x" / "alt"']], true],
];
for (const [map, shown] of shownCases) {
  test(`a pseudo-element with ${JSON.stringify(map)} is ${shown ? '' : 'not '}drawn`, () => {
    assert.equal(pseudoElementShown(new Map(map)), shown);
  });
}

test('declarations reach a pseudo-element in cascade order; a property written again moves last', () => {
  const entry = (specificity, order, ...declarations) => ({ specificity: packSpecificity(specificity), order, declarations });
  const map = pseudoDeclarationMap([
    entry([1, 0, 3], 0, ['content', '"a"', false], ['background-image', 'none', false]),
    entry([1, 0, 2], 1, ['content', '"b"', false], ['background', 'red', false], ['color', 'blue', true]),
    entry([1, 0, 2], 2, ['color', 'green', false]),
  ]);
  assert.deepEqual(JSON.parse(JSON.stringify([...map])), [['background', 'red'], ['content', '"a"'], ['background-image', 'none'], ['color', 'blue !important']]);
});
