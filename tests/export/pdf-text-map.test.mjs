import test from 'node:test';
import assert from 'node:assert/strict';
import { mendTextMap } from '../../web/export/pdf-text-map.js';

// 长 ⻓(2EA7) -> 9577, 文 ⽂(2F42) -> 6587, 一 ⼀(2F00) -> 4E00
const pairs = { 0x2ea7: 0x9577, 0x2f42: 0x6587, 0x2f00: 0x4e00 };

test('radical targets of single codes become their ideographs; others stay', () => {
  const map = '3 beginbfchar\n<0003> <2EA7>\n<0004> <0041>\n<0005> <2F42>\nendbfchar\n';
  const { text, mended } = mendTextMap(map, pairs);
  assert.equal(text, '3 beginbfchar\n<0003> <9577>\n<0004> <0041>\n<0005> <6587>\nendbfchar\n');
  assert.equal(mended, 1);
});

test('a range reaching a radical is written out code by code; other ranges stay ranges', () => {
  const map = '2 beginbfrange\n<0010> <0011> <2EFF>\n<0020> <0022> <0061>\nendbfrange\n';
  const { text } = mendTextMap(map, pairs);
  assert.ok(text.includes('1 beginbfrange\n<0020> <0022> <0061>\nendbfrange'), text);
  assert.ok(text.includes('<0010> <2EFF>\n<0011> <4E00>'), text);
});

test('a map with no radical is returned unchanged', () => {
  const map = '1 beginbfchar\n<0003> <4E2D>\nendbfchar\n';
  assert.deepEqual(mendTextMap(map, pairs), { text: map, mended: 0 });
});
