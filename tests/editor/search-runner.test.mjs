// The find worker and its runner: answers, a query that takes exponential time stopped
// at the limit (and the next one answered by a new worker), a request overtaken by a
// newer one. The page's worker runs here in a node worker thread, as it is.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Worker } from 'node:worker_threads';
import { createSearchRunner, searchTooSlowText } from '../../web/editor/search-runner.js';
import { buildSearchQuery } from '../../web/editor/search-query.js';

const workerUrl = new URL('../../web/editor/search-worker.js', import.meta.url).href;

// A node worker thread in the shape of the page's Worker, with the page worker's `self`.
function pageWorker(url) {
  const thread = new Worker(`
    const { parentPort } = require('node:worker_threads');
    globalThis.self = globalThis;
    self.postMessage = (data, transfer) => parentPort.postMessage(data, transfer);
    const loaded = import(${JSON.stringify(url)});
    parentPort.on('message', async (data) => { await loaded; self.onmessage({ data }); });`, { eval: true });
  const worker = {
    onmessage: null,
    onerror: null,
    postMessage: (data) => thread.postMessage(data),
    terminate: () => thread.terminate(),
  };
  thread.on('message', (data) => worker.onmessage?.({ data }));
  thread.on('error', (error) => worker.onerror?.({ message: String(error) }));
  return worker;
}

const request = (kind, text, query, options, extra = {}) => {
  const regexp = buildSearchQuery(query, options);
  return { kind, text, source: regexp.source, flags: regexp.flags, ...extra };
};

const slowText = `${'Line of the draft says the quick brown fox jumps over the lazy dog.\n'.repeat(50)}`;

test('finds and replaces in the worker', async () => {
  const runner = createSearchRunner({ workerUrl, timeLimit: 5000, createWorker: pageWorker });
  try {
    const found = await runner.run(request('find', 'a-b x a-b', 'a-b', {}, { limit: 10 }));
    assert.deepEqual([[...found.starts], [...found.ends], found.capped], [[0, 6], [3, 9], false]);
    const all = await runner.run(request('replaceAll', 'v1 v2', '(?=\\d)', { regexp: true }, { replacement: '#', regexp: true }));
    assert.deepEqual(all.change, { from: 1, to: 4, text: '#1 v#', count: 2 });
    const one = await runner.run(request('replaceOne', 'xabcx', '(a)(b)(c)', { regexp: true },
      { start: 1, end: 4, replacement: '$10', regexp: true }));
    assert.deepEqual(one.change, { from: 1, to: 4, text: 'a0' });
  } finally {
    runner.stop();
  }
});

test('a query that runs past the limit is stopped, and the next one is answered', async () => {
  const runner = createSearchRunner({ workerUrl, timeLimit: 300, createWorker: pageWorker });
  try {
    for (const pattern of ['(\\w+\\s?)+$', '(\\w+\\s*)*$']) {
      await assert.rejects(runner.run(request('find', slowText, pattern, { regexp: true }, { limit: 10 })),
        { message: searchTooSlowText });
      const found = await runner.run(request('find', slowText, 'lazy', {}, { limit: 100 }));
      assert.equal(found.starts.length, 50);
    }
  } finally {
    runner.stop();
  }
});

test('a newer request overtakes the one running', async () => {
  const runner = createSearchRunner({ workerUrl, timeLimit: 5000, createWorker: pageWorker });
  try {
    const stale = runner.run(request('find', slowText, '(\\w+\\s?)+$', { regexp: true }, { limit: 10 }));
    const fresh = runner.run(request('find', slowText, 'fox', {}, { limit: 100 }));
    assert.equal(await stale, null);
    assert.equal((await fresh).starts.length, 50);
  } finally {
    runner.stop();
  }
});
