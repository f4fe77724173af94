import { test } from 'node:test';
import assert from 'node:assert/strict';
import { defaultArticleStyle, isDefaultArticleStyle, normaliseArticleStyle, readArticleStyle, saveArticleStyle } from '../../web/core/article-style-settings.js';

function memoryStorage() {
  const map = new Map();
  return { getItem: (key) => (map.has(key) ? map.get(key) : null), setItem: (key, value) => map.set(key, String(value)) };
}

test('stored records are normalised field by field', () => {
  const cases = [
    [null, defaultArticleStyle],
    ['text', defaultArticleStyle],
    [{ accent: '#ABC', font: 'serif', fontSize: 17, indent: true, justify: 1 }, { accent: '#aabbcc', font: 'serif', fontSize: 17, indent: true, justify: false }],
    [{ accent: 'red;x', font: 'comic', fontSize: 13 }, defaultArticleStyle],
    [{ accent: '#d81b60', fontSize: '17' }, { ...defaultArticleStyle, accent: '#d81b60' }],
  ];
  for (const [input, expected] of cases) assert.deepEqual(normaliseArticleStyle(input), expected, JSON.stringify(input));
});

test('a saved style reads back; broken storage reads as the defaults', () => {
  const storage = memoryStorage();
  assert.deepEqual(readArticleStyle(storage), defaultArticleStyle);
  saveArticleStyle({ accent: '#d81b60', indent: true }, storage);
  assert.deepEqual(readArticleStyle(storage), { ...defaultArticleStyle, accent: '#d81b60', indent: true });
  storage.setItem('articleStyle', '{');
  assert.deepEqual(readArticleStyle(storage), defaultArticleStyle);
  assert.equal(isDefaultArticleStyle(readArticleStyle(storage)), true);
  assert.equal(isDefaultArticleStyle({ justify: true }), false);
});
