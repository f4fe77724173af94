import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts } from './page-scripts.mjs';

const page = loadPageScripts(['render/render-hold.js']);

// Offers each message to a fresh hold; returns what ran at once and what ran at release.
function run(messages, { held = true } = {}) {
  const hold = page.createRenderHold();
  if (held) hold.hold();
  const ran = [];
  const immediate = [];
  for (const [type, label] of messages) {
    if (!hold.defer(type, () => ran.push(label))) immediate.push(label);
  }
  const wasHeld = hold.isHeld;
  hold.release();
  return { immediate, released: ran, wasHeld, heldAfter: hold.isHeld };
}

test('while held, only the last render and what followed it run at release', () => {
  const cases = [
    { name: 'not held: nothing waits', held: false, messages: [['onContentChange', 'a'], ['onFootnoteChange', 'f']],
      immediate: ['a', 'f'], released: [] },
    { name: 'one render waits', messages: [['onContentChange', 'a']], immediate: [], released: ['a'] },
    { name: 'renders replace each other', messages: [['onContentChange', 'a'], ['onContentChange', 'b'], ['onContentChange', 'c']],
      immediate: [], released: ['c'] },
    { name: 'footnotes follow the last render', messages: [
      ['onContentChange', 'a'], ['onFootnoteChange', 'fa'], ['onContentChange', 'b'], ['onFootnoteChange', 'fb']],
    immediate: [], released: ['b', 'fb'] },
    { name: 'footnotes alone wait in order', messages: [['onFootnoteChange', 'f1'], ['onFootnoteChange', 'f2']],
      immediate: [], released: ['f1', 'f2'] },
    { name: 'style and mode changes never wait', messages: [
      ['onUpdate', 'u'], ['onPeviewModeChange', 'm'], ['onContentChange', 'a']],
    immediate: ['u', 'm'], released: ['a'] },
  ];
  for (const { name, held, messages, immediate, released } of cases) {
    const result = run(messages, { held });
    assert.deepEqual(result.immediate, immediate, name);
    assert.deepEqual(result.released, released, name);
    assert.equal(result.heldAfter, false, name);
  }
});

test('after a release nothing waits, and a failing action does not stop the others', () => {
  const hold = page.createRenderHold();
  hold.hold();
  const ran = [];
  hold.defer('onContentChange', () => { throw new Error('broken'); });
  hold.defer('onFootnoteChange', () => ran.push('footnotes'));
  const warn = console.warn;
  console.warn = () => {};
  try {
    hold.release();
  } finally {
    console.warn = warn;
  }
  assert.deepEqual(ran, ['footnotes']);
  assert.equal(hold.defer('onContentChange', () => ran.push('late')), false);
  hold.release();
  assert.deepEqual(ran, ['footnotes']);
});
