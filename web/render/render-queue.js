// Conversions of the article, one at a time and always of the latest text: a text that
// arrives while one is being converted waits, and a newer one replaces it, so texts
// overtaken by newer ones are never converted and the preview is at most one
// conversion behind the editor.
//
// Conversions run in a worker. One that takes longer than `timeLimit` is abandoned:
// the worker is ended (a new one starts for the next text) and `onTimeout` is told.
// Where no worker can run, texts are converted on the page's thread by `convertHere`.
//
// The worker sends the parts of a long article as a change to the last result it sent
// (render/parts-delta.js): the queue keeps those parts and tells the worker which
// result it holds, so a result never applies to other parts than it was taken from.
//
// A limit that passes while the page's own thread is busy (preparing a large theme, say)
// is not the conversion's fault: its answer may be waiting behind that work. A timer that
// fires more than `lateness` ms after it was due gives the answer `grace` ms more.
//
// createRenderQueue({ workerUrl, timeLimit, convertHere, onResult, onTimeout, now })
//   request(text, extra)  asks for a conversion; `extra` comes back with its result
//   busy()                true while a conversion runs or a text waits
//   onResult(result, extra) with { html, postprocessed } or { error }

import { applyPartsDelta } from './parts-delta.js';

export const RENDER_TIMER_LATENESS_MS = 1000;
export const RENDER_TIMER_GRACE_MS = 500;

export function createRenderQueue({ workerUrl, timeLimit, convertHere, onResult, onTimeout, now = () => performance.now() }) {
  let worker = null;
  let workerFailed = typeof Worker !== 'function';
  let running = null; // { id, text, extra, timer }
  let waiting = null; // { text, extra }
  let nextId = 1;
  // A text that ran past the limit is not tried again until it changes.
  let abandonedText = null;
  // The last parts received from the current worker.
  let held = { id: 0, parts: null };

  function startWorker() {
    worker = new Worker(workerUrl, { type: 'module' });
    held = { id: 0, parts: null };
    worker.onmessage = (event) => {
      const data = event.data;
      if (data.failed !== undefined) fallBack(data.failed);
      else if (data.ready !== true) finish(data);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      fallBack(event.message);
    };
  }

  // The worker cannot load its scripts: convert on the page from now on.
  function fallBack(reason) {
    console.warn('转换线程无法启动', reason);
    workerFailed = true;
    endWorker();
    if (running) {
      const { text, extra } = running;
      clearTimeout(running.timer);
      running = null;
      waiting = waiting || { text, extra };
      startNext();
    }
  }

  function endWorker() {
    if (worker) worker.terminate();
    worker = null;
  }

  // The whole parts of a worker's result.
  function withParts(data) {
    if (data.delta === undefined) {
      if (data.parts !== undefined) held = { id: data.id, parts: data.parts };
      return data;
    }
    try {
      const parts = applyPartsDelta(held.parts || [], data.delta);
      held = { id: data.id, parts };
      return { id: data.id, parts, postprocessed: data.postprocessed };
    } catch (error) {
      held = { id: 0, parts: null };
      return { id: data.id, error: String(error) };
    }
  }

  function finish(data) {
    if (!running || data.id !== running.id) return;
    const { extra } = running;
    clearTimeout(running.timer);
    running = null;
    try {
      onResult(withParts(data), extra);
    } finally {
      startNext();
    }
  }

  function giveUp() {
    if (!running.graced && now() - running.due > RENDER_TIMER_LATENESS_MS) {
      running.graced = true;
      running.timer = setTimeout(giveUp, RENDER_TIMER_GRACE_MS);
      return;
    }
    const { text, extra } = running;
    running = null;
    endWorker();
    abandonedText = text;
    try {
      onTimeout(extra);
    } finally {
      startNext();
    }
  }

  function startNext() {
    if (running || !waiting) return;
    const { text, extra } = waiting;
    waiting = null;
    if (text === abandonedText) {
      onTimeout(extra);
      startNext();
      return;
    }
    if (workerFailed) {
      onResult(convertHere(text), extra);
      startNext();
      return;
    }
    if (!worker) startWorker();
    const id = nextId;
    nextId += 1;
    running = { id, text, extra, timer: setTimeout(giveUp, timeLimit), due: now() + timeLimit, graced: false };
    worker.postMessage({ id, text, baseId: held.id });
  }

  // Loading the libraries takes a while; it overlaps the page's own start.
  if (!workerFailed) startWorker();

  return {
    request(text, extra) {
      waiting = { text, extra };
      startNext();
    },
    busy: () => running !== null || waiting !== null,
  };
}
