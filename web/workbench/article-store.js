// The writer's article, kept whole by the host in a file of the data directory.
// Local storage (`lastArticle`) still gets every change that fits in it, as older
// runs of the program kept it there; an article too large for it is taken out of
// it, so that what local storage holds is never older than this window's copy.
//
// Each copy keeps the time of the change it holds: local storage beside the text
// (`lastArticleTime`), the host as the file's modification time. Two windows write
// both copies in turns, and each may end up with the other's text; at start the
// newer copy is taken.
//
// This is the article with no file behind it. The unsaved text of an article file
// is kept by the host per file (`keepRecovery`), through the same queue.
//
// The editor reports the whole text at every keystroke. At most one write is on
// its way at a time; changes made meanwhile wait, and only the latest of them for
// each copy (the article of its own, each file's) is written next. So typing into
// a large article costs one write at a time, and the last text is always the one
// that ends up kept.

import { bridge, setLastArticle } from '../utils.js';
import { errorText, reportFailure, showMessage } from '../core/message-box.js';
import { STORED_KEYS } from '../core/stored-keys.js';

export const articleKeeping = {
  writing: null, // the promise of the write on its way, or null
  waiting: new Map(), // per copy ('' for the article of its own, else the file's path): the latest write not yet sent
  failed: false, // the last write failed and the writer was told
};

// Local storage takes about five million characters in all; past this, storing
// the article there costs every keystroke a failing copy of the whole text.
export const localStorageArticleLimit = 1000000;

// Beside `lastArticle`: the time of the change it holds and the text's length. An
// older version of the program writes the text alone; the length tells that such a
// text is not the one the time belongs to.
export const articleTimeKey = STORED_KEYS.lastArticleTime;

export function keepArticle(text) {
  const time = Date.now();
  keepArticleInLocalStorage(text, time);
  queueKeeping('', () => bridge().keepArticle(text, time));
}

// The unsaved text of the article file at `path`, based on the file's version
// `stamp`; null once nothing is unsaved, which drops the kept copy.
export function keepFileArticle(path, text, stamp) {
  const time = Date.now();
  queueKeeping(path, () => (text === null ? bridge().dropRecovery(path) : bridge().keepRecovery(path, text, stamp, time)));
}

function queueKeeping(copy, write) {
  articleKeeping.waiting.delete(copy);
  articleKeeping.waiting.set(copy, write);
  if (!articleKeeping.writing) articleKeeping.writing = writeWaitingArticle();
}

export async function writeWaitingArticle() {
  while (articleKeeping.waiting.size > 0) {
    const [copy, write] = articleKeeping.waiting.entries().next().value;
    articleKeeping.waiting.delete(copy);
    try {
      await write();
      articleKeeping.failed = false;
    } catch (error) {
      reportArticleNotKept(error);
    }
  }
  articleKeeping.writing = null;
}

// An article too large for local storage takes the older one out of it, so
// that local storage never holds a text older than the host's copy.
export function keepArticleInLocalStorage(text, time) {
  try {
    if (text.length <= localStorageArticleLimit) {
      setLastArticle(text);
      localStorage.setItem(articleTimeKey, JSON.stringify({ time, length: text.length }));
    } else {
      removeArticleFromLocalStorage();
    }
  } catch (error) {
    console.warn('Could not store the article in local storage:', error);
    removeArticleFromLocalStorage();
  }
}

export function removeArticleFromLocalStorage() {
  localStorage.removeItem(STORED_KEYS.lastArticle);
  localStorage.removeItem(articleTimeKey);
}

// The time of the change that local storage's `text` holds, or null when that is not known.
export function localArticleTime(text) {
  try {
    const record = JSON.parse(localStorage.getItem(articleTimeKey));
    const known = record !== null && typeof record === 'object' && Number.isFinite(record.time)
      && record.length === text.length;
    return known ? record.time : null;
  } catch {
    return null;
  }
}

// Said once for a run of failures, not at every keystroke; said again after a
// write has succeeded and a later one fails.
export function reportArticleNotKept(error) {
  console.error('文章保存失败', error);
  if (articleKeeping.failed) return;
  articleKeeping.failed = true;
  showMessage(`文章未能保存，关闭程序前请先复制一份：${errorText(error)}`, '文章保存失败');
}

// Completes once every change reported so far has been written (or has failed).
export async function flushArticle() {
  while (articleKeeping.writing) await articleKeeping.writing;
}

// The article kept by the last run, or null: the newer of local storage's copy and
// the host's. A copy without a time (written by an older version) is taken in the
// order those versions read them: local storage first, then the host's copy.
export async function restoreArticle() {
  const stored = localStorage.getItem(STORED_KEYS.lastArticle);
  const storedTime = stored === null ? null : localArticleTime(stored);
  if (stored !== null && storedTime === null) return stored;
  let kept = null;
  try {
    kept = await bridge().loadArticle();
  } catch (error) {
    await reportFailure('文章读取失败', error, { title: '文章读取失败', text: `上次的文章未能读取：${errorText(error)}` });
  }
  const keptText = kept !== null && typeof kept === 'object' && typeof kept.text === 'string' ? kept.text : null;
  if (keptText === null) return stored;
  if (stored === null) return keptText;
  return Number.isFinite(kept.time) && kept.time > storedTime ? keptText : stored;
}
