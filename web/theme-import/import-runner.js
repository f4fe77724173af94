// Imports run in a worker of their own (theme-import/import-worker.js), one per import, ended
// when the import is done or when it has run for `timeLimit` ms: the formatter can take
// minutes on a hostile sheet, and the window must not wait for it.
//
// createSheetImporter({ workerUrl, timeLimit, createWorker })
//   convert(text)  a promise of the formatted theme; rejects with an Error whose text
//                  can be shown as it is

export const importTimeoutText = '样式表过于复杂，10 秒内未能转换完，没有导入。';
export const importWorkerFailureText = '样式表转换未能启动，没有导入。';

export function createSheetImporter({ workerUrl, timeLimit, createWorker = (url) => new Worker(url, { type: 'module' }) }) {
  let nextId = 1;

  function failure({ name, message }) {
    const error = new Error(message);
    error.name = name;
    return error;
  }

  function convert(text) {
    return new Promise((resolve, reject) => {
      let worker;
      try {
        worker = createWorker(workerUrl);
      } catch (error) {
        console.error('样式表转换线程无法启动', error);
        reject(new Error(importWorkerFailureText));
        return;
      }
      const id = nextId;
      nextId += 1;
      let timer = null;
      let done = false;
      const finish = (settle, value) => {
        if (done) return;
        done = true;
        clearTimeout(timer);
        worker.terminate();
        settle(value);
      };
      timer = setTimeout(() => finish(reject, new Error(importTimeoutText)), timeLimit);
      worker.onmessage = (event) => {
        const data = event.data;
        if (!data || data.id !== id) return;
        if (data.error !== undefined) finish(reject, failure(data.error));
        else finish(resolve, data.text);
      };
      worker.onerror = (event) => {
        if (event && typeof event.preventDefault === 'function') event.preventDefault();
        console.error('样式表转换线程出错', event && event.message);
        finish(reject, new Error(importWorkerFailureText));
      };
      worker.postMessage({ id, text: String(text) });
    });
  }

  return { convert };
}
