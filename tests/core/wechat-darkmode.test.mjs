// The dark-mode conversion against the results WeChat's reader gives for the same inline
// styles (each value checked in WebKit with the reader's own conversion).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { convertDarkTree, darkTextColours, mixGradientStops } from '../../web/core/wechat-darkmode.js';
import { parseColour } from '../../web/core/colour.js';

const node = (declarations, children = [], extra = {}) => ({ tag: 'section', declarations, attributes: {}, text: true, children, ...extra });
const changed = (record, changes) => Object.fromEntries(changes.get(record) || []);

// The reader's own rounding lands one unit apart from ours in a few channels.
function assertSameColours(actual, expected, name) {
  assert.deepEqual(Object.keys(actual).sort(), Object.keys(expected).sort(), name);
  for (const [property, value] of Object.entries(expected)) {
    const strip = (text) => text.replace(/rgba?\([^)]*\)/g, 'C');
    assert.equal(strip(actual[property]), strip(value), `${name}: ${property}`);
    const [mine, theirs] = [actual[property], value].map((text) => [...text.matchAll(/rgba?\([^)]*\)/g)].map(([c]) => parseColour(c)));
    mine.forEach((colour, i) => {
      for (const key of ['r', 'g', 'b']) assert.ok(Math.abs(colour[key] - theirs[i][key]) <= 1, `${name}: ${actual[property]} vs ${value}`);
      assert.ok(Math.abs(colour.a - theirs[i].a) < 0.01, name);
    });
  }
}

test('single elements on the reader page', () => {
  const cases = [
    ['white background', [['background-color', '#fff']], { 'background-color': 'rgb(25, 25, 25)', color: 'rgb(163, 163, 163)' }],
    ['near-white grey', [['background-color', '#f8f8f8']], { 'background-color': 'rgb(32, 32, 32)', color: 'rgb(205, 205, 205)' }],
    ['ivory', [['background-color', '#fffff0']], { 'background-color': 'rgb(33, 33, 33)', color: 'rgb(205, 205, 205)' }],
    ['black background', [['background-color', '#000']], { 'background-color': 'rgb(56, 56, 56)', color: 'rgb(205, 205, 205)' }],
    ['middle grey stays', [['background-color', '#666']], { color: 'rgb(25, 25, 25)' }],
    ['pale pink', [['background-color', '#ffe8e8']], { 'background-color': 'rgb(203, 185, 185)', color: 'rgb(25, 25, 25)' }],
    ['translucent white', [['background-color', 'rgba(255,255,255,.5)']], { 'background-color': 'rgba(25, 25, 25, 0.5)', color: 'rgb(163, 163, 163)' }],
    ['nearly transparent', [['background-color', 'rgba(0,0,0,.03)']], {}],
    ['dark grey text', [['color', '#3f3f3f']], { color: 'rgb(163, 163, 163)' }],
    ['light grey text', [['color', '#ddd']], { color: 'rgb(163, 163, 163)' }],
    ['middle grey text stays', [['color', '#999']], {}],
    ['white-like text stays', [['color', '#fafafa']], {}],
    ['saturated blue', [['color', '#0069c2']], { color: 'rgb(10, 143, 255)' }],
    ['keyword red', [['color', 'red']], { color: 'rgb(255, 23, 0)' }],
    ['important text', [['color', '#333']], { color: 'rgb(163, 163, 163)' }],
    ['border', [['border', '1px solid #333']], { border: '1px solid rgb(163, 163, 163)' }],
    ['box shadow keeps alpha', [['box-shadow', '0 0 4px rgba(0,0,0,.55)']], { 'box-shadow': '0 0 4px rgba(163, 163, 163, 0.55)' }],
    ['text shadow as a background', [['text-shadow', '1px 1px rgba(0,0,0,.1)']], { 'text-shadow': '1px 1px rgba(56, 56, 56, 0.1)' }],
    ['grey text shadow', [['text-shadow', '1px 1px #bbb']], { 'text-shadow': '1px 1px rgb(93, 93, 93)' }],
    ['gradient under text', [['background-image', 'linear-gradient(90deg, #3db8d3, #80f7c4)']],
      { 'background-image': 'linear-gradient(90deg, rgb(118, 228, 181), rgb(118, 228, 181))', color: 'rgb(25, 25, 25)' }],
  ];
  for (const [name, declarations, expected] of cases) {
    const record = node(declarations);
    assertSameColours(changed(record, convertDarkTree(record)), expected, name);
  }
});

test('what earlier elements pass down', () => {
  // Text too close to its converted background flips to the other side.
  const grey = node([['color', '#ccc']]);
  const pink = node([['background-color', '#ffe8e8']], [grey]);
  assert.equal(changed(grey, convertDarkTree(pink)).color, 'rgb(26, 26, 26)');
  // Borders are judged against the reader's page whatever lies behind them.
  const border = node([['border', '1px solid #ccc']]);
  const behind = node([['background-color', '#ffe8e8']], [border]);
  assert.equal(changed(border, convertDarkTree(behind)).border, '1px solid rgb(163, 163, 163)');
  // A background without a colour of its own takes the inherited light colour, converted.
  const child = node([['background-color', '#f5f5f5']]);
  const parent = node([['color', '#3f3f3f']], [child]);
  assertSameColours(changed(child, convertDarkTree(parent)), { 'background-color': 'rgb(35, 35, 35)', color: 'rgb(167, 167, 167)' }, 'child');
  // A translucent background over a dark parent is judged with its alpha on #191919,
  // not on the parent.
  const glass = node([['background-color', 'rgba(255, 255, 255, 0.5)']], [node([['color', '#ccc']])]);
  const onDark = node([['background-color', '#102040']], [glass]);
  assert.equal(changed(glass.children[0], convertDarkTree(onDark)).color, 'rgb(163, 163, 163)');
});

test('tables, images and gradients without text', () => {
  const cell = { tag: 'td', declarations: [], attributes: { bgcolor: '#fff8e0' }, text: true, children: [] };
  assertSameColours(changed(cell, convertDarkTree(cell)), { 'background-color': 'rgb(196, 191, 172)', color: 'rgb(25, 25, 25)' }, 'cell');
  const inside = node([['color', '#ddd']]);
  const image = node([['background', '#fff8e0 url(a.png)']], [inside], { text: false });
  const changes = convertDarkTree(image);
  assert.deepEqual(changed(image, changes), { color: 'rgb(25, 25, 25)' });
  assert.deepEqual(changed(inside, changes), {});
  const empty = node([['background-image', 'linear-gradient(#3db8d3, #80f7c4)']], [], { text: false });
  assert.deepEqual(changed(empty, convertDarkTree(empty)), { color: 'rgb(25, 25, 25)' });
});

test('gradient stops mix left to right by alpha', () => {
  const c = (text) => parseColour(text);
  const cases = [
    [[c('#3db8d3'), c('#80f7c4')], c('#80f7c4')],
    [[c('#ff0000'), c('rgba(0, 0, 255, 0)')], { r: 255, g: 0, b: 0, a: 1 }],
  ];
  for (const [stops, expected] of cases) {
    const mix = mixGradientStops(stops);
    for (const key of ['r', 'g', 'b', 'a']) assert.ok(Math.abs(mix[key] - expected[key]) < 0.01, `${key}: ${JSON.stringify(mix)}`);
  }
});

test('the colours the contrast check reads', () => {
  const label = node([['color', '#ddd']]);
  const root = node([['background-color', '#0069c2']], [label], { text: false });
  const [entry] = darkTextColours(root);
  assert.equal(entry.node, label);
  assert.ok(entry.text && entry.background);
});
