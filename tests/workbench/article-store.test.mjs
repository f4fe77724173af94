// Keeping the article: at most one write on its way, the latest text always the
// one written last, local storage only for what fits, failures said once a run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import vm from 'node:vm';
import { loadPageScripts, pageContext } from '../support/page-context.mjs';

// The page's bridge as the host answers it, with each write held until the test lets it finish.
function keeper() {
  const writes = [];
  const messages = [];
  let kept = null;
  const host = {
    keepArticle: (text, time) => new Promise((resolve, reject) => writes.push({ text, time, resolve, reject })),
    loadArticle: async () => kept,
    showMessage: async (text, title) => { messages.push({ title, text }); },
  };
  const context = loadPageScripts(['core/stored-keys.js', 'utils.js', 'core/message-box.js', 'workbench/article-store.js'], pageContext({ window: {} }));
  // In place of utils.js's own, which looks for the bridge on the window.
  context.bridge = () => host;
  return { context, writes, messages, setKept: (text, time = 1) => { kept = text === null ? null : { text, time }; } };
}

const settle = () => new Promise((resolve) => setImmediate(resolve));

test('changes made while a write is on its way are coalesced into the latest', async () => {
  const { context, writes } = keeper();
  context.keepArticle('a');
  context.keepArticle('ab');
  context.keepArticle('abc');
  await settle();
  assert.deepEqual(writes.map((w) => w.text), ['a']);
  writes[0].resolve(null);
  await settle();
  assert.deepEqual(writes.map((w) => w.text), ['a', 'abc']);
  const flushed = context.flushArticle();
  context.keepArticle('abcd');
  writes[1].resolve(null);
  await settle();
  writes[2].resolve(null);
  await flushed;
  assert.deepEqual(writes.map((w) => w.text), ['a', 'abc', 'abcd']);
  assert.equal(context.localStorage.getItem('lastArticle'), 'abcd');
});

test('an article too large for local storage takes the older one out of it', async () => {
  const { context, writes } = keeper();
  context.keepArticle('small');
  assert.equal(context.localStorage.getItem('lastArticle'), 'small');
  const large = '文'.repeat(vm.runInContext('localStorageArticleLimit', context) + 1);
  context.keepArticle(large);
  assert.equal(context.localStorage.getItem('lastArticle'), null);
  writes[0].resolve(null);
  await settle();
  assert.equal(writes.at(-1).text, large);
});

test('a failed write is said once, and again after a write has succeeded', async () => {
  const { context, writes, messages } = keeper();
  for (const text of ['1', '2']) {
    context.keepArticle(text);
    await settle();
    writes.at(-1).reject('cannot write lastArticle.md: No space left on device');
    await settle();
  }
  assert.equal(messages.length, 1);
  assert.equal(messages[0].title, '文章保存失败');
  assert.match(messages[0].text, /No space left on device/);
  context.keepArticle('3');
  await settle();
  writes.at(-1).resolve(null);
  await settle();
  context.keepArticle('4');
  await settle();
  writes.at(-1).reject('again');
  await settle();
  assert.equal(messages.length, 2);
});

test('at start, local storage first, then the host\'s copy', async () => {
  const { context, setKept } = keeper();
  setKept('from the host');
  assert.equal(await context.restoreArticle(), 'from the host');
  context.localStorage.setItem('lastArticle', 'from local storage');
  assert.equal(await context.restoreArticle(), 'from local storage');
});

test('at start, the newer of the two copies; a copy without a time keeps the older order', async () => {
  const cases = [
    { name: 'the host\'s copy is newer', local: ['local', 100], host: ['host', 200], restored: 'host' },
    { name: 'local storage is newer', local: ['local', 300], host: ['host', 200], restored: 'local' },
    { name: 'the same time', local: ['local', 200], host: ['host', 200], restored: 'local' },
    { name: 'local storage without a time (an older version)', local: ['local', null], host: ['host', 200], restored: 'local' },
    { name: 'a time that belongs to another text', local: ['local', 100], localLength: 99, host: ['host', 200], restored: 'local' },
    { name: 'an unreadable time', local: ['local', 'not json'], host: ['host', 200], restored: 'local' },
    { name: 'the host\'s copy without a time', local: ['local', 100], host: ['host', null], restored: 'local' },
    { name: 'only local storage', local: ['local', 100], host: null, restored: 'local' },
    { name: 'only the host\'s copy', local: null, host: ['host', 200], restored: 'host' },
    { name: 'neither', local: null, host: null, restored: null },
    { name: 'an emptied article, newer', local: ['', 300], host: ['host', 200], restored: '' },
  ];
  for (const { name, local, localLength, host, restored } of cases) {
    const { context, setKept } = keeper();
    if (local) {
      const [text, time] = local;
      context.localStorage.setItem('lastArticle', text);
      if (typeof time === 'string') context.localStorage.setItem('lastArticleTime', time);
      else if (time !== null) context.localStorage.setItem('lastArticleTime', JSON.stringify({ time, length: localLength ?? text.length }));
    }
    if (host) setKept(...host);
    assert.equal(await context.restoreArticle(), restored, name);
  }
});

test('each copy is written with the time of its change', async () => {
  const { context, writes } = keeper();
  vm.runInContext('Date.now = () => 1234', context);
  context.keepArticle('text');
  await settle();
  assert.deepEqual(writes.map((w) => [w.text, w.time]), [['text', 1234]]);
  assert.deepEqual(JSON.parse(context.localStorage.getItem('lastArticleTime')), { time: 1234, length: 4 });
  // Too large for local storage: neither the text nor its time stays there.
  context.keepArticle('文'.repeat(vm.runInContext('localStorageArticleLimit', context) + 1));
  assert.equal(context.localStorage.getItem('lastArticleTime'), null);
});
