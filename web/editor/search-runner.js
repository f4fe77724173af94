// Runs find and replace requests in a worker (editor/search-worker.js), one at a time,
// so that no query, however slow, holds the page. Only the newest request matters: a
// request made while another runs ends the worker (its answer would be stale) and
// starts a new one. A request that runs longer than `timeLimit` ms is stopped the
// same way and fails with `searchTooSlowText`.
//
// The answer and the time limit both wait for the page's thread: when the page was busy
// (the preview showing a long article, say), a timer that fires late may find the answer
// queued behind it. Such a timer gives the worker `timerGrace` ms more instead. The time
// of a worker starting is not the query's: a request waits for the worker's `ready`
// and its time starts when it is sent.
//
// createSearchRunner({ workerUrl, timeLimit, createWorker, now })
//   run(request)  a promise of the worker's result; null when a newer request took
//                 its place; rejects with an Error whose text can be shown as it is
//   stop()        ends the worker and drops the request running

export const searchTooSlowText = '表达式太慢，已停止';
export const searchFailedText = '查找无法进行';
const timerLateness = 200;
const timerGrace = 500;

export function createSearchRunner({
  workerUrl, timeLimit, createWorker = (url) => new Worker(url, { type: 'module' }), now = () => performance.now(),
}) {
  let worker = null;
  let ready = false;
  let running = null; // { id, request, resolve, reject, timer }
  let nextId = 1;

  function endWorker() {
    if (worker) worker.terminate();
    worker = null;
  }

  function settle(outcome, value) {
    const request = running;
    running = null;
    if (request.timer !== null) clearTimeout(request.timer);
    if (outcome === 'resolve') request.resolve(value);
    else request.reject(value);
  }

  function startWorker() {
    worker = createWorker(workerUrl);
    ready = false;
    worker.onmessage = (event) => {
      const data = event.data;
      if (data && data.ready === true) {
        ready = true;
        if (running) send();
        return;
      }
      if (!running || !data || data.id !== running.id) return;
      if (data.error !== undefined) settle('reject', new Error(searchFailedText, { cause: data.error }));
      else settle('resolve', data.result);
    };
    worker.onerror = (event) => {
      if (event && typeof event.preventDefault === 'function') event.preventDefault();
      console.warn('查找线程出错', event && event.message);
      endWorker();
      if (running) settle('reject', new Error(searchFailedText));
    };
  }

  // Drops the request running; the worker is ended only when it was working on it.
  function stop() {
    if (running) {
      if (running.timer !== null) endWorker();
      settle('resolve', null);
    }
  }

  function run(request) {
    stop();
    return new Promise((resolve, reject) => {
      try {
        if (!worker) startWorker();
      } catch (error) {
        console.warn('查找线程无法启动', error);
        reject(new Error(searchFailedText));
        return;
      }
      const id = nextId;
      nextId += 1;
      running = { id, request, resolve, reject, timer: null };
      if (ready) send();
    });
  }

  function limit(delay) {
    const due = now() + delay;
    return setTimeout(() => {
      if (now() - due > timerLateness) {
        running.timer = limit(timerGrace);
        return;
      }
      endWorker();
      settle('reject', new Error(searchTooSlowText));
    }, delay);
  }

  // Sends the request waiting to the worker, which is ready, and starts its time.
  function send() {
    running.timer = limit(timeLimit);
    worker.postMessage({ id: running.id, ...running.request });
  }

  return {
    run,
    stop() {
      stop();
      endWorker();
    },
  };
}
