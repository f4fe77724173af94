// Runs "格式化文档" for the editor in a worker (format-worker.js) and takes the result as
// one change, one undo step, when the text has not changed meanwhile. A worker that does
// not answer in time is ended and the writer told.

const TIME_LIMIT_MS = 20000;
const WORKER_URL = new URL('./format-worker.js', import.meta.url);

export function documentFormatter(editor, report) {
  let worker = null;
  let lastId = 0;
  let timer = 0;
  const stop = () => {
    clearTimeout(timer);
    if (worker) worker.terminate();
    worker = null;
  };
  return function formatDocument() {
    stop();
    const id = ++lastId;
    const text = editor.getValue();
    worker = new Worker(WORKER_URL, { type: 'module' });
    timer = setTimeout(() => {
      stop();
      report('格式化文档超时，未做改动');
    }, TIME_LIMIT_MS);
    worker.onerror = (event) => {
      stop();
      report(`格式化文档出错: ${event.message || 'worker failed'}`);
    };
    worker.onmessage = (event) => {
      const answer = event.data;
      if (answer.id !== id) return;
      stop();
      if (answer.error) report(`格式化文档出错: ${answer.error}`);
      else if (answer.refused) report(answer.refused);
      else if (answer.text !== text && editor.getValue() === text) {
        const cursor = editor.getCursor();
        editor.operation(() => {
          editor.replaceRange(answer.text, { line: editor.firstLine(), ch: 0 }, { line: editor.lastLine() }, 'format');
          editor.setCursor({ line: Math.min(cursor.line, editor.lastLine()), ch: cursor.ch });
        });
      }
    };
    worker.postMessage({ id, text });
  };
}
