import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts, pageContext } from '../support/page-context.mjs';
import { createRenderHold } from '../../web/render/render-hold.js';

// Offers each message to a fresh hold; returns what ran at once and what ran at release.
function run(messages, { held = true } = {}) {
  const hold = createRenderHold();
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
    { name: 'not held: nothing waits', held: false, messages: [['render', 'a'], ['footnotes', 'f']],
      immediate: ['a', 'f'], released: [] },
    { name: 'one render waits', messages: [['render', 'a']], immediate: [], released: ['a'] },
    { name: 'renders replace each other', messages: [['render', 'a'], ['render', 'b'], ['render', 'c']],
      immediate: [], released: ['c'] },
    { name: 'footnotes follow the last render', messages: [
      ['render', 'a'], ['footnotes', 'fa'], ['render', 'b'], ['footnotes', 'fb']],
    immediate: [], released: ['b', 'fb'] },
    { name: 'footnotes alone wait in order', messages: [['footnotes', 'f1'], ['footnotes', 'f2']],
      immediate: [], released: ['f1', 'f2'] },
    { name: 'style and mode changes never wait', messages: [
      ['onUpdate', 'u'], ['onPeviewModeChange', 'm'], ['render', 'a']],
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
  const hold = createRenderHold();
  hold.hold();
  const ran = [];
  hold.defer('render', () => { throw new Error('broken'); });
  hold.defer('footnotes', () => ran.push('footnotes'));
  const warn = console.warn;
  console.warn = () => {};
  try {
    hold.release();
  } finally {
    console.warn = warn;
  }
  assert.deepEqual(ran, ['footnotes']);
  assert.equal(hold.defer('render', () => ran.push('late')), false);
  hold.release();
  assert.deepEqual(ran, ['footnotes']);
});

test('a render of an older text never replaces a newer one waiting, in either order', () => {
  const cases = [
    { name: 'newer last', renders: [[1, 'a'], [2, 'b']], released: ['b'] },
    { name: 'newer first', renders: [[2, 'b'], [1, 'a']], released: ['b'] },
    { name: 'newer first, footnotes after it stay', renders: [[2, 'b'], ['footnotes', 'fb'], [1, 'a']], released: ['b', 'fb'] },
  ];
  for (const { name, renders, released } of cases) {
    const hold = createRenderHold();
    hold.hold();
    const ran = [];
    for (const [order, label] of renders) {
      const kept = order === 'footnotes'
        ? hold.defer('footnotes', () => ran.push(label))
        : hold.defer('render', () => ran.push(label), order);
      assert.equal(kept, true, name);
    }
    assert.equal(hold.renderWaits, true, name);
    hold.release();
    assert.deepEqual(ran, released, name);
    assert.equal(hold.renderWaits, false, name);
  }
});

// The preview's article updates as the page wires them: the real conversion queue, with a
// worker that answers only when the test says so, and an article that records what it shows.
function previewModel() {
  const workers = [];
  class ScriptedWorker {
    constructor() {
      this.posted = [];
      workers.push(this);
    }

    postMessage(message) {
      this.posted.push(message);
    }

    terminate() {
      this.ended = true;
    }
  }
  const timers = [];
  const context = loadPageScripts(['render/parts-delta.js', 'render/render-queue.js', 'render/render-hold.js'],
    pageContext({
      Worker: ScriptedWorker,
      setTimeout: (fn) => timers.push(fn),
      clearTimeout: () => {},
    }));
  const preview = { article: null, footnotesOn: null, notice: false };
  const updates = context.createArticleUpdates({
    startQueue: (handlers) => context.createRenderQueue({
      workerUrl: 'convert-worker.js', timeLimit: 6000, convertHere: () => assert.fail('no worker'), ...handlers,
    }),
    showResult: (result) => {
      preview.article = result.html;
      preview.footnotesOn = null;
      preview.notice = false;
    },
    showTimeout: () => {
      preview.article = null;
      preview.notice = true;
    },
    addFootnotes: () => {
      preview.footnotesOn = preview.article;
    },
  });
  // The conversion under way, if any: the last message posted to the live worker and not answered.
  const running = () => {
    const worker = workers.findLast((w) => !w.ended);
    const message = worker && worker.posted.find((m) => !m.answered);
    return message ? { worker, message } : null;
  };
  const steps = {
    edit: (text) => updates.request(text),
    footnotes: () => updates.requestFootnotes(),
    hold: () => updates.hold(),
    release: () => updates.release(),
    // The worker answers the conversion under way.
    converted: () => {
      const { worker, message } = running();
      message.answered = true;
      worker.onmessage({ data: { id: message.id, html: `<p>${message.text}</p>`, postprocessed: message.text } });
    },
  };
  return { steps, updates, preview, running };
}

test('whatever order edits, conversions and footnote requests come in during a hold, the newest text shows after it', () => {
  const cases = [
    // A conversion under way when the export starts ends after a newer edit: the case that
    // once showed the older text for good.
    { name: 'conversion in flight, edit, conversion ends, release',
      steps: ['edit a', 'hold', 'edit b', 'converted', 'release'], footnotes: false },
    { name: 'conversion in flight ends before the edit',
      steps: ['edit a', 'hold', 'converted', 'edit b', 'release'], footnotes: false },
    { name: 'edit and release before any conversion ends',
      steps: ['edit a', 'hold', 'edit b', 'edit c', 'release'], footnotes: false },
    { name: 'several edits, each converted meanwhile',
      steps: ['hold', 'edit a', 'converted', 'edit b', 'converted', 'edit c', 'release'], footnotes: false },
    { name: 'footnotes asked for after the last edit, during the hold',
      steps: ['edit a', 'converted', 'hold', 'edit b', 'footnotes', 'converted', 'release'], footnotes: true },
    { name: 'footnotes asked for on the article shown, then an edit',
      steps: ['edit a', 'converted', 'hold', 'footnotes', 'edit b', 'converted', 'release'], footnotes: false },
    { name: 'footnotes on a held result, no edit after',
      steps: ['edit a', 'hold', 'converted', 'footnotes', 'release'], footnotes: true },
    { name: 'footnotes, then an edit whose conversion ends after the release',
      steps: ['edit a', 'converted', 'hold', 'footnotes', 'edit b', 'release'], footnotes: false },
    { name: 'no hold at all', steps: ['edit a', 'edit b', 'converted', 'footnotes'], footnotes: true },
  ];
  for (const { name, steps, footnotes } of cases) {
    const { steps: act, updates, preview, running } = previewModel();
    let newest = null;
    for (const step of steps) {
      const [verb, text] = step.split(' ');
      if (verb === 'edit') newest = text;
      act[verb](text);
    }
    // Whatever is still being converted finishes.
    while (running()) act.converted();
    assert.equal(updates.busy(), false, name);
    assert.equal(preview.article, `<p>${newest}</p>`, name);
    assert.equal(preview.footnotesOn === preview.article, footnotes, name);
  }
});

test('while a render waits for the release, the preview counts as busy', () => {
  const { steps, updates, preview } = previewModel();
  steps.edit('a');
  steps.hold();
  steps.converted();
  assert.equal(preview.article, null);
  assert.equal(updates.busy(), true);
  steps.release();
  assert.equal(preview.article, '<p>a</p>');
  assert.equal(updates.busy(), false);
});
