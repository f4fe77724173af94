// The article as a Markdown file of the writer's: opening (with the question when
// the current one has unsaved changes), saving and saving as, the title that names
// the file and marks unsaved changes, and the file's changes made elsewhere.
//
// `diskText` is the file's text as last read from or written to it, in the editor's
// form; the article has unsaved changes while the editor's text differs from it.
// Unknown (null) after the file vanished: then everything counts as unsaved.

import { bridge, readAsText } from '../utils.js';
import { errorText, reportReadError, showMessage } from '../core/message-box.js';
import {
  editorTextOf, getArticleFile, isArticleUnsaved, restoreArticleFile, setArticleFile, setArticleUnsaved, windowTitleOf,
} from '../core/article-file.js';
import { workbench } from './controller.js';
import { frameWindow } from './frames.js';
import { askUnsavedChanges } from './unsaved-question.js';
import { movePicturesBesideFile } from './pictures-beside.js';

const session = {
  diskText: null,
  watching: null, // the path whose watch loop runs
  changedText: null, // the file's new text while the bar asks what to do with it
  launchTaken: false,
  resumed: false, // the kept record of the article's file has been read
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
  // Until the record is back from the host, the text's state is not known.
  if (!session.resumed || getArticleFile() === null) return;
  // An article emptied to be written anew has no file behind it any more.
  if (text === '') {
    forgetFile();
    return;
  }
  const unsaved = session.diskText === null || text !== session.diskText;
  if (unsaved !== isArticleUnsaved()) {
    setArticleUnsaved(unsaved);
    showArticleTitle();
  }
}

function forgetFile() {
  session.diskText = null;
  session.watching = null;
  hideChangedBar();
  setArticleFile(null).catch(() => {});
  showArticleTitle();
}

// ---- Opening -------------------------------------------------------------------

// Whether the current article may give way to another: asks when it has unsaved
// changes to its file. Completes with false when the writer cancels or the save fails.
export async function mayLeaveArticle() {
  if (getArticleFile() === null || !isArticleUnsaved()) return true;
  const answer = await askUnsavedChanges();
  if (answer === 'save') return saveArticle();
  return answer === 'discard';
}

// Opens the Markdown file at `path` (already readable to the page) as the article.
// A file that cannot be read is reported before any question is asked.
export async function openArticleFile(path) {
  let text;
  try {
    text = editorTextOf(await readAsText(path));
  } catch (error) {
    await reportReadError(error, '文件读取失败');
    return false;
  }
  if (!(await mayLeaveArticle())) return false;
  // Before the text, so that its first rendering finds its images.
  await adoptFile(path, text);
  editorWindow().setContent(text);
  return true;
}

// A text with no file behind it (a file dropped from a program that gave no place).
export async function openArticleText(text) {
  if (!(await mayLeaveArticle())) return false;
  session.diskText = null;
  session.watching = null;
  hideChangedBar();
  await setArticleFile(null).catch(() => {});
  showArticleTitle();
  editorWindow().setContent(text);
  return true;
}

async function adoptFile(path, text) {
  session.diskText = text;
  hideChangedBar();
  try {
    await setArticleFile(path);
  } catch {
    // The host refused the path: the text is shown all the same, as an article of its own.
    await setArticleFile(null).catch(() => {});
  }
  showArticleTitle();
  if (getArticleFile() !== null) watchFile(getArticleFile());
}

// The editor shows the article the last run kept: picks up its file, and the file
// named on the command line once.
export async function resumeArticleFile() {
  const { file, unsaved } = await restoreArticleFile();
  session.resumed = true;
  if (file !== null) {
    try {
      session.diskText = editorTextOf(await readAsText(file));
    } catch {
      session.diskText = null;
    }
    articleTextChanged(currentText());
    if (!unsaved && session.diskText !== null && session.diskText !== currentText()) {
      // Written elsewhere while the program was closed, or the kept text is newer than
      // its record (a crash, another window): the writer chooses, nothing is dropped.
      session.changedText = session.diskText;
      showChangedBar();
    }
    watchFile(file);
  }
  showArticleTitle();
  if (session.launchTaken) return;
  session.launchTaken = true;
  const launch = await bridge().launchFile().catch(() => null);
  if (launch && launch !== getArticleFile()) await openArticleFile(launch);
}

// ---- Saving --------------------------------------------------------------------

async function writeArticle(path, text = currentText()) {
  try {
    await bridge().saveMarkdownFile(path, text);
  } catch (error) {
    console.error('Could not save the article:', error);
    await showMessage(`保存失败：${errorText(error)}`);
    return false;
  }
  session.diskText = text;
  hideChangedBar();
  return true;
}

// Ctrl+S: to the article's file, or, with none yet, where the save dialog says.
export async function saveArticle() {
  const file = getArticleFile();
  if (file === null) return saveArticleAs();
  if (!(await writeArticle(file))) return false;
  articleTextChanged(currentText());
  return true;
}

// Ctrl+Shift+S: to a new file, which becomes the article's.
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
  const text = getArticleFile() === null
    ? await movePicturesBesideFile(currentText(), path, { bridge: bridge(), takeText: (moved) => editorWindow().takeText(moved) })
    : currentText();
  if (!(await writeArticle(path, text))) return false;
  if (path !== getArticleFile()) await adoptFile(path, session.diskText);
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
    articleTextChanged(currentText());
    return;
  }
  let text;
  try {
    text = editorTextOf(await readAsText(path));
  } catch {
    return; // gone again before it could be read; its deletion is reported next
  }
  if (session.watching !== path || text === session.diskText) return; // our own save
  if (text === currentText()) {
    session.diskText = text;
    hideChangedBar();
    articleTextChanged(text);
  } else if (!isArticleUnsaved() && session.diskText !== null) {
    session.diskText = text;
    editorWindow().takeText(text);
  } else {
    session.changedText = text;
    showChangedBar();
  }
}

function showChangedBar() {
  const bar = document.getElementById('fileChangedBar');
  bar.hidden = false;
  bar.parentElement.classList.add('file-changed');
}

function hideChangedBar() {
  session.changedText = null;
  const bar = document.getElementById('fileChangedBar');
  bar.hidden = true;
  bar.parentElement.classList.remove('file-changed');
}

// "重新载入": the file's text replaces the editor's.
export function reloadChangedFile() {
  const text = session.changedText;
  hideChangedBar();
  if (text === null) return;
  session.diskText = text;
  editorWindow().takeText(text);
}

// "保留我的版本": the editor's text stays, unsaved, to be written over the file.
export function keepMyVersion() {
  const text = session.changedText;
  hideChangedBar();
  if (text !== null) session.diskText = text;
  articleTextChanged(currentText());
}
