// The writer's article, kept whole by the host in a file of the data directory.
// Local storage (`lastArticle`) still gets every change that fits in it, as older
// runs of the program kept it there; an article too large for it is taken out of
// it, so that what local storage holds is never older than the host's copy, and
// it is read first at start.
//
// The editor reports the whole text at every keystroke. At most one write is on
// its way at a time; changes made meanwhile wait, and only the latest of them is
// written next. So typing into a large article costs one write at a time, and the
// last text is always the one that ends up kept.

const articleKeeping = {
  writing: null, // the promise of the write on its way, or null
  waiting: null, // the latest text not yet sent, or null
  failed: false, // the last write failed and the writer was told
};

// Local storage takes about five million characters in all; past this, storing
// the article there costs every keystroke a failing copy of the whole text.
const localStorageArticleLimit = 1000000;

function keepArticle(text) {
  keepArticleInLocalStorage(text);
  articleKeeping.waiting = text;
  if (!articleKeeping.writing) articleKeeping.writing = writeWaitingArticle();
}

async function writeWaitingArticle() {
  while (articleKeeping.waiting !== null) {
    const text = articleKeeping.waiting;
    articleKeeping.waiting = null;
    try {
      await bridge().keepArticle(text);
      articleKeeping.failed = false;
    } catch (error) {
      reportArticleNotKept(error);
    }
  }
  articleKeeping.writing = null;
}

// An article too large for local storage takes the older one out of it, so
// that local storage never holds a text older than the host's copy.
function keepArticleInLocalStorage(text) {
  try {
    if (text.length <= localStorageArticleLimit) setLastArticle(text);
    else localStorage.removeItem('lastArticle');
  } catch (error) {
    console.warn('Could not store the article in local storage:', error);
    localStorage.removeItem('lastArticle');
  }
}

// Said once for a run of failures, not at every keystroke; said again after a
// write has succeeded and a later one fails.
function reportArticleNotKept(error) {
  console.error('文章保存失败', error);
  if (articleKeeping.failed) return;
  articleKeeping.failed = true;
  bridge().showMessage(`文章未能保存，关闭程序前请先复制一份：${String(error)}`, '文章保存失败')
    .catch((failure) => console.error('Could not show message box:', failure));
}

// Completes once every change reported so far has been written (or has failed).
async function flushArticle() {
  while (articleKeeping.writing) await articleKeeping.writing;
}

// The article kept by the last run: what local storage holds, else the host's
// copy (an article too large for local storage), else null.
async function restoreArticle() {
  const stored = localStorage.getItem('lastArticle');
  if (stored !== null) return stored;
  try {
    const kept = await bridge().loadArticle();
    if (typeof kept === 'string') return kept;
  } catch (error) {
    console.error('文章读取失败', error);
    await bridge().showMessage(`上次的文章未能读取：${String(error)}`, '文章读取失败')
      .catch((failure) => console.error('Could not show message box:', failure));
  }
  return null;
}
