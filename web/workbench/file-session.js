// The article as a Markdown file of the writer's: opening (with the question when
// the current one has unsaved changes), saving and saving as, the title that names
// the file and marks unsaved changes, and the file's changes made elsewhere.
//
// `diskText` is the file's text as last read from or written to it, in the editor's
// form, and `diskStamp` the host's stamp of that version (size, time, hash); the
// article has unsaved changes while the editor's text differs from `diskText`.
// `diskText` is unknown (null) after the file vanished or when the file holds no
// UTF-8 text: then everything counts as unsaved. A save replaces the file only if
// it is still the version of `diskStamp`; else the writer is asked first.
//
// The unsaved text of an article file is kept by the host per file, with the stamp
// of the version it was based on; at start, and whenever the file is opened again,
// that text comes back, and a file changed since shows the bar.

import { bridge } from '../utils.js';
import { errorText, reportReadError, showMessage } from '../core/message-box.js';
import {
  editorTextOf, getArticleFile, isArticleUnsaved, restoreArticleFile, sameFileVersion, setArticleFile,
  setArticleUnsaved, windowTitleOf,
} from '../core/article-file.js';
import { keepArticle, keepFileArticle } from './article-store.js';
import { workbench } from './controller.js';
import { frameWindow } from './frames.js';
import { askOverwriteChangedFile, askUnsavedChanges } from './unsaved-question.js';
import { movePicturesBesideFile } from './pictures-beside.js';

const missingFile = Object.freeze({ exists: false });

const session = {
  diskText: null,
  diskStamp: null,
  recoveryKept: false, // a copy of unsaved text is kept for the file
  watching: null, // the path whose watch loop runs
  changed: null, // { text, stamp } of the file's new version while the bar asks about it (text null: not UTF-8)
  resumed: false, // the article's file is known
  launchTaken: false, // the file named on the command line was opened once
};

export function showArticleTitle() {
  const title = windowTitleOf(getArticleFile(), isArticleUnsaved());
  document.title = title;
  const element = document.getElementById('titlebar-title');
  if (element) element.textContent = title;
  bridge().setWindowTitle(title).catch((error) => console.error('Could not set the window title:', error));
}

function editorWindow() {
  return frameWindow('leftFrame');
}

function currentText() {
  return workbench().content;
}

// At every change of the editor's text that the controller takes.
export function articleTextChanged(text) {
  // Until the article's file is known, the text's state is not.
  if (!session.resumed || getArticleFile() === null) return;
  // The writer emptied the article to write anew: it has no file behind it any more.
  // An empty file (opened so, or emptied elsewhere) is the file's text like any other.
  if (text === '' && session.diskText !== '') {
    forgetFile();
    return;
  }
  const unsaved = session.diskText === null || text !== session.diskText;
  if (unsaved !== isArticleUnsaved()) {
    setArticleUnsaved(unsaved);
    showArticleTitle();
  }
  if (unsaved || session.recoveryKept) {
    session.recoveryKept = unsaved;
    keepFileArticle(getArticleFile(), unsaved ? text : null, session.diskStamp ?? missingFile);
  }
}

function forgetFile() {
  const file = getArticleFile();
  if (session.recoveryKept) keepFileArticle(file, null, missingFile);
  session.recoveryKept = false;
  session.diskText = null;
  session.diskStamp = null;
  session.watching = null;
  hideChangedBar();
  setArticleFile(null).catch(() => {});
  showArticleTitle();
}

// Keeps the text of an article with no file; an article file's text is kept per
// file as it changes (articleTextChanged).
export function keepArticleText(text) {
  if (session.resumed && getArticleFile() === null) keepArticle(text);
}

// ---- Opening -------------------------------------------------------------------

// Whether the current article may give way to another: asks when it has unsaved
// changes to its file. Completes with false when the writer cancels or the save fails.
export async function mayLeaveArticle() {
  if (getArticleFile() === null || !isArticleUnsaved()) return true;
  const answer = await askUnsavedChanges();
  if (answer === 'save') return saveArticle();
  if (answer !== 'discard') return false;
  session.recoveryKept = false;
  keepFileArticle(getArticleFile(), null, missingFile);
  return true;
}

// The file at `path` as it is now, with the unsaved text kept for it: { text (what
// the editor is to show), read, recovered }. A file that cannot be opened is
// reported and gives null; a missing one is a new file when `newIfMissing` is
// true, and passed over without a word when it is 'quietly'.
async function fileArticle(path, { newIfMissing }) {
  let read;
  let recovered = null;
  try {
    read = await bridge().readMarkdownFile(path);
    recovered = await bridge().loadRecovery(path).catch(() => null);
  } catch (error) {
    await reportReadError(error, '文件读取失败');
    return null;
  }
  if (recovered !== null && typeof recovered.text === 'string') {
    return { text: recovered.text, read, recovered };
  }
  if (read.missing) {
    if (newIfMissing === true) return { text: '', read, recovered: null };
    // The file the last run worked on, removed since: the article of its own instead.
    if (newIfMissing !== 'quietly') await showMessage(`文件不存在：${path}`, '文件读取失败');
    return null;
  }
  if (read.notText) {
    await showMessage(`文件不是 UTF-8 文本，无法打开：${path}`, '文件读取失败');
    return null;
  }
  return { text: editorTextOf(read.text), read, recovered: null };
}

// The article now belongs to `path`, as read in `opened`; the editor is given
// `opened.text` next.
async function adoptOpened(path, { read, recovered }) {
  // From now on a change to the previous file is none of this article's.
  session.watching = null;
  hideChangedBar();
  try {
    await setArticleFile(path);
  } catch {
    // The host refused the path: the text is shown all the same, as an article of its own.
    await setArticleFile(null).catch(() => {});
  }
  session.diskText = textOfVersion(read);
  session.diskStamp = read.stamp;
  session.recoveryKept = recovered !== null;
  session.resumed = true;
  showArticleTitle();
  if (getArticleFile() === null) return;
  // Kept unsaved text of a version that is no longer the file's: the writer chooses,
  // and until then a save asks before it replaces the file's new version.
  if (recovered !== null && !sameFileVersion(recovered.stamp, read.stamp)) {
    session.changed = { text: session.diskText, stamp: read.stamp };
    session.diskText = null;
    session.diskStamp = recovered.stamp;
    showChangedBar(read.notText === true);
  }
  watchFile(getArticleFile());
}

// The editor's form of a version the host read: '' for a file still to be made.
function textOfVersion(read) {
  if (read.missing) return '';
  return typeof read.text === 'string' ? editorTextOf(read.text) : null;
}

// Opens the Markdown file at `path` (already readable to the page) as the article.
// A file that cannot be read is reported before any question is asked.
export async function openArticleFile(path) {
  const opened = await fileArticle(path, { newIfMissing: false });
  if (opened === null) return false;
  if (!(await mayLeaveArticle())) return false;
  // Before the text, so that its first rendering finds its images.
  await adoptOpened(path, opened);
  editorWindow().setContent(opened.text);
  return true;
}

// A text with no file behind it (a file dropped from a program that gave no place).
export async function openArticleText(text) {
  if (!(await mayLeaveArticle())) return false;
  session.diskText = null;
  session.diskStamp = null;
  session.watching = null;
  hideChangedBar();
  await setArticleFile(null).catch(() => {});
  showArticleTitle();
  editorWindow().setContent(text);
  return true;
}

// At start: the text of the file named on the command line (created on the first
// save when it does not exist yet), else of the file the last run worked on, with
// the unsaved text kept for that very file; null when the article has no file, and
// the article of its own is to be shown.
export async function startArticle() {
  let launch = null;
  if (!session.launchTaken) {
    session.launchTaken = true;
    try {
      launch = await bridge().launchFile();
    } catch (error) {
      await reportReadError(error, '文件读取失败');
    }
  }
  const { file: kept } = await restoreArticleFile();
  const choices = [[launch, true], [kept, 'quietly']];
  for (const [path, newIfMissing] of choices) {
    if (!path) continue;
    const opened = await fileArticle(path, { newIfMissing });
    if (opened === null) continue;
    await adoptOpened(path, opened);
    return opened.text;
  }
  if (kept) await setArticleFile(null).catch(() => {});
  session.resumed = true;
  showArticleTitle();
  return null;
}

// Once the editor shows the text startArticle gave: its marker.
export function resumeArticleFile() {
  articleTextChanged(currentText());
  showArticleTitle();
}

// ---- Saving --------------------------------------------------------------------

// Writes `text` (the editor's, unless given) to `path`; over the version of
// `expected` only, unless the writer agrees to replace what is there now.
async function writeArticle(path, expected, text = currentText()) {
  let answer;
  try {
    answer = await bridge().saveMarkdownFile(path, text, expected);
    if (answer && answer.changed === true) {
      const found = answer.stamp;
      const notText = session.changed !== null && session.changed.text === null;
      if ((await askOverwriteChangedFile(notText)) !== 'save') return false;
      // The writer may have typed on while the question was open.
      text = currentText();
      answer = await bridge().saveMarkdownFile(path, text, found);
      if (answer && answer.changed === true) return writeArticle(path, answer.stamp);
    }
  } catch (error) {
    console.error('Could not save the article:', error);
    await showMessage(`保存失败：${errorText(error)}`);
    return false;
  }
  session.diskText = text;
  session.diskStamp = answer && answer.stamp ? answer.stamp : null;
  hideChangedBar();
  return true;
}

// Ctrl+S: to the article's file, or, with none yet, where the save dialog says.
export async function saveArticle() {
  const file = getArticleFile();
  if (file === null) return saveArticleAs();
  if (!(await writeArticle(file, session.diskStamp ?? missingFile))) return false;
  articleTextChanged(currentText());
  return true;
}

// Ctrl+Shift+S: to a new file, which becomes the article's. The dialog asked
// already about a file that is there.
export async function saveArticleAs() {
  let path;
  try {
    path = await bridge().saveFileDialog({
      filters: [{ name: 'Markdown', extensions: ['md'] }],
      defaultPath: getArticleFile() ?? '未命名.md',
    });
  } catch (error) {
    await showMessage(`保存失败：${errorText(error)}`);
    return false;
  }
  if (!path) return false;
  const same = path === getArticleFile();
  // Pictures an article without a file kept in the data folder go beside its first file.
  const text = getArticleFile() === null
    ? await movePicturesBesideFile(currentText(), path, { bridge: bridge(), takeText: (moved) => editorWindow().takeText(moved) })
    : currentText();
  if (!(await writeArticle(path, same ? session.diskStamp ?? missingFile : null, text))) return false;
  if (!same) {
    const previous = getArticleFile();
    if (previous !== null && session.recoveryKept) keepFileArticle(previous, null, missingFile);
    const written = { text: null, stamp: session.diskStamp };
    const kept = session.diskText;
    await adoptOpened(path, { read: written, recovered: null });
    session.diskText = kept;
  }
  articleTextChanged(currentText());
  showArticleTitle();
  return true;
}

// ---- Changes made elsewhere ------------------------------------------------------

function watchFile(path) {
  if (session.watching === path) return;
  session.watching = path;
  (async () => {
    while (session.watching === path) {
      let happened;
      try {
        happened = await bridge().watchFile(path);
      } catch (error) {
        console.error('Could not watch the article file:', error);
        return;
      }
      if (happened === 'stopped' || session.watching !== path) return;
      await fileHappened(path, happened);
    }
  })();
}

async function fileHappened(path, happened) {
  if (session.watching !== path) return;
  if (happened === 'deleted') {
    session.diskText = null;
    session.diskStamp = missingFile;
    articleTextChanged(currentText());
    return;
  }
  let read;
  try {
    read = await bridge().readMarkdownFile(path);
  } catch {
    return; // gone again, or no longer a file that can be read; what comes next is reported
  }
  if (session.watching !== path) return;
  if (read.missing) return; // its deletion is reported next
  if (session.diskStamp !== null && sameFileVersion(read.stamp, session.diskStamp)) {
    hideChangedBar(); // our own save, or back to the version the editor knows
    return;
  }
  const text = textOfVersion(read);
  if (text !== null && text === currentText()) {
    session.diskText = text;
    session.diskStamp = read.stamp;
    hideChangedBar();
    articleTextChanged(text);
  } else if (text !== null && !isArticleUnsaved() && session.diskText !== null) {
    session.diskText = text;
    session.diskStamp = read.stamp;
    hideChangedBar();
    editorWindow().takeText(text);
  } else {
    session.changed = { text, stamp: read.stamp };
    showChangedBar(text === null);
  }
}

function showChangedBar(notText) {
  const bar = document.getElementById('fileChangedBar');
  bar.querySelector('span').textContent = notText ? '文件已在别处被修改，且不是 UTF-8 文本' : '文件已在别处被修改';
  // A version that is no text cannot be loaded into the editor.
  document.getElementById('reloadFileButton').hidden = notText;
  bar.hidden = false;
  bar.parentElement.classList.add('file-changed');
}

function hideChangedBar() {
  session.changed = null;
  const bar = document.getElementById('fileChangedBar');
  bar.hidden = true;
  bar.parentElement.classList.remove('file-changed');
}

// "重新载入": the file as it is now replaces the editor's text.
export async function reloadChangedFile() {
  const path = getArticleFile();
  if (path === null) return;
  let read;
  try {
    read = await bridge().readMarkdownFile(path);
  } catch (error) {
    await reportReadError(error, '文件读取失败');
    return;
  }
  const text = textOfVersion(read);
  if (read.missing || text === null) {
    session.changed = { text: null, stamp: read.stamp };
    if (read.missing) {
      await showMessage(`文件不存在：${path}`, '文件读取失败');
    } else {
      showChangedBar(true);
    }
    return;
  }
  hideChangedBar();
  session.diskText = text;
  session.diskStamp = read.stamp;
  editorWindow().takeText(text);
}

// "保留我的版本": the editor's text stays, unsaved, to be written over the version
// the bar told of (which the writer has now seen); a later change elsewhere is
// asked about again.
export function keepMyVersion() {
  const changed = session.changed;
  hideChangedBar();
  if (changed !== null) {
    session.diskText = changed.text;
    session.diskStamp = changed.stamp;
  }
  articleTextChanged(currentText());
}
