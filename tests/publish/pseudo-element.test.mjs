import test from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './load-page-script.mjs';

const { pseudoElementParts } = loadPageScripts('publish/pseudo-element.js');

const svg = '<svg xmlns="http://www.w3.org/2000/svg"><circle r="1"/></svg>';
const base64Svg = Buffer.from(svg).toString('base64');

const cases = [
  {
    name: 'quoted content becomes text without quotes',
    map: [['content', '"“"'], ['color', 'red']],
    parts: { text: '“', markup: null, images: [], style: 'color: red' },
  },
  {
    name: 'two quotes give an empty text',
    map: [['content', "''"], ['display', 'block']],
    parts: { text: '', markup: null, images: [], style: 'display: block' },
  },
  {
    name: 'unquoted content keeps its own text',
    map: [['content', 'counter(x)']],
    parts: { text: 'counter(x)', markup: null, images: [], style: '' },
  },
  {
    name: 'UTF-8 SVG is percent-decoded into markup',
    map: [['content', '""'], ['background', 'url("data:image/svg+xml;utf8,<svg><circle fill=\'%23f00\' r=\'1\'/></svg>")'], ['height', '16px']],
    parts: { text: '', markup: "<svg><circle fill='#f00' r='1'/></svg>", images: [], style: 'height: 16px' },
  },
  {
    name: 'Base64 SVG is decoded into markup',
    map: [['background-image', `url(data:image/svg+xml;base64,${base64Svg})`]],
    parts: { text: '', markup: svg, images: [], style: '' },
  },
  {
    name: 'http address becomes an image',
    map: [['background', "url('https://example.com/a.png') no-repeat"], ['display', 'inline-block']],
    parts: { text: '', markup: null, images: ['https://example.com/a.png'], style: 'display: inline-block' },
  },
  {
    name: 'PNG data address matches nothing and is dropped',
    map: [['background', 'url(data:image/png;base64,iVBORw0KGgo=)'], ['width', '10px']],
    parts: { text: '', markup: null, images: [], style: 'width: 10px' },
  },
  {
    name: 'markup replaces earlier images, later images follow it',
    map: [
      ['border-image', 'url(http://a.example/1.png)'],
      ['background', `url(data:image/svg+xml;utf8,${svg})`],
      ['list-style-image', 'url(http://a.example/2.png)'],
    ],
    parts: { text: '', markup: svg, images: ['http://a.example/2.png'], style: '' },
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
