// The render queue's time limit blames the conversion only for time the page could have
// heard its answer: a timer that fires late, because the page's thread was busy (a
// large theme being prepared), gives the waiting answer a moment more.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts, pageContext } from '../support/page-context.mjs';

// Timers and workers run by hand; `clock` is what the queue reads as the time.
function harness() {
  const timers = new Map();
  let nextTimer = 1;
  const workers = [];
  const state = { clock: 0 };
  class FakeWorker {
    constructor(url) {
      this.url = url;
      this.sent = [];
      this.terminated = false;
      workers.push(this);
    }

    postMessage(message) {
      this.sent.push(message);
    }

    terminate() {
      this.terminated = true;
    }
  }
  const context = pageContext({
    Worker: FakeWorker,
    setTimeout: (fn, ms) => {
      timers.set(nextTimer, { fn, at: state.clock + ms });
      nextTimer += 1;
      return nextTimer - 1;
    },
    clearTimeout: (id) => timers.delete(id),
  });
  const page = loadPageScripts(['render/parts-delta.js', 'render/render-queue.js'], context);
  // Runs the timers due by `time`, as a page whose thread was free until then would.
  const advance = (time) => {
    state.clock = time;
    for (const [id, timer] of [...timers].sort((a, b) => a[1].at - b[1].at)) {
      if (timer.at <= time && timers.has(id)) {
        timers.delete(id);
        timer.fn();
      }
    }
  };
  return { page, workers, state, advance, timers };
}

function queueWithLog(h) {
  const log = [];
  const queue = h.page.createRenderQueue({
    workerUrl: 'render/convert-worker.js',
    timeLimit: 6000,
    convertHere: () => ({ error: 'not here' }),
    onResult: (result, extra) => log.push(['result', extra, result.parts ? result.parts.join('') : result.error]),
    onTimeout: (extra) => log.push(['timeout', extra]),
    now: () => h.state.clock,
  });
  return { queue, log };
}

test('a timer that fires late lets the waiting answer in; one on time gives up', () => {
  const cases = [
    { name: 'page busy for 20 s: the answer waiting behind the work is shown', firesAt: 20000, answers: true,
      expected: [['result', 1, '<p>a</p>']] },
    { name: 'page busy, and still no answer after the grace: given up', firesAt: 20000, answers: false,
      expected: [['timeout', 1]] },
    { name: 'timer on time and no answer: given up at once', firesAt: 6000, answers: false,
      expected: [['timeout', 1]] },
  ];
  for (const { name, firesAt, answers, expected } of cases) {
    const h = harness();
    const { queue, log } = queueWithLog(h);
    queue.request('a', 1);
    const [worker] = h.workers;
    const { id } = worker.sent[0];
    // The thread was busy until `firesAt`: only now does the overdue timer run.
    h.advance(firesAt);
    if (answers) worker.onmessage({ data: { id, parts: ['<p>a</p>'], postprocessed: 'a' } });
    h.advance(firesAt + 1000);
    assert.deepEqual(log, expected, name);
    assert.equal(worker.terminated, expected[0][0] === 'timeout', name);
  }
});
