// The Markdown editor pane: one CodeMirror editor that reports every change and
// scroll to the main page, takes the article from it and takes dropped files.

import { getContent, postToMain, setContent, setTabInsertSpaces, useEditor } from '../core/code-editor.js';
import { bindExternalLinks, exposePageState, getFileExtension, imgType } from '../utils.js';
import { boundHighlighting } from './highlight-bounds.js';
import { bridge } from '../utils.js';
import { editorTextOf } from '../core/article-file.js';
import { findReplace } from './find-replace.js';
import { Uploader } from '../uploader.js';
import { uploadPastedPicture } from '../image-hosts/pasted.js';
import { scrollSync } from '../core/scroll-sync.js';
import { MESSAGE_TYPES } from '../core/message-types.js';
import { followColourScheme } from '../core/editor-theme.js';
import { setUpEditingTools } from './editing-tools.js';
import { choosePictureFile } from './picture-file.js';
import { richPaste } from './rich-paste.js';
import { documentFormatter } from './format-runner.js';

boundHighlighting(CodeMirror);

const editor = CodeMirror(document.body, {
  lineNumbers: false,
  autofocus: true,
  mode: 'markdown',
  theme: 'juejin',
  smartIndent: true,
  tabSize: 2,
  indentUnit: 2,
  lineWrapping: true,
  readOnly: false,
  // Lines break at "\n" only: a lone "\r" in a file is kept (shown as a mark), never
  // made a line break that the next save would write.
  lineSeparator: '\n',
});
followColourScheme(editor);
useEditor(editor);
const search = findReplace(editor);
const tools = setUpEditingTools(editor, {
  readClipboardText: () => bridge().invokeCommand('read_text_from_clipboard', {}),
  insertPicture: () => choosePictureFile().then((file) => file && insertUploadedImage(file), (error) => throwError(String(error))),
  formatDocument: documentFormatter(editor, (text) => throwError(text)),
});
// Saving is the main page's: the editor only says which key was pressed.
editor.setOption('extraKeys', {
  ...tools.keys,
  'Ctrl-S': () => postToMain({ type: MESSAGE_TYPES.saveShortcut, as: false }),
  'Shift-Ctrl-S': () => postToMain({ type: MESSAGE_TYPES.saveShortcut, as: true }),
  ...search.keys,
});

const sync = scrollSync({
  top: () => editor.getScrollInfo().top,
  height: () => editor.getScrollInfo().height,
  scrollTo: (top) => editor.scrollTo(null, top),
  listen: (handler) => editor.on('scroll', handler),
});
const { scroll } = sync;

function throwError(msg) {
  postToMain({ type: MESSAGE_TYPES.editorError, value: msg });
}

// ---- Dropped files --------------------------------------------------------------

function isMarkdownFile(file) {
  return file.type === 'text/markdown' || getFileExtension(file.name) === 'md';
}

// A file the host saw dropped becomes the article's file, opened by the main page
// (which asks first when the current article has unsaved changes). A file without
// a place on disk (dropped from another program) is read here, as an article of its own.
async function readDroppedMarkdown(file) {
  // Asked at once: the host knows only the latest drop.
  const path = await Promise.resolve().then(() => bridge().droppedFilePath(file.name)).catch(() => null);
  if (path) {
    postToMain({ type: MESSAGE_TYPES.openDroppedFile, path });
    return;
  }
  const reader = new FileReader();
  reader.onload = () => postToMain({ type: MESSAGE_TYPES.openDroppedFile, text: editorTextOf(reader.result) });
  reader.onerror = () => throwError(`读取文件出错: ${reader.error}`);
  reader.readAsText(file);
}

function onDropFiles(event) {
  event.preventDefault();
  const files = event.dataTransfer ? event.dataTransfer.files : null;
  if (!files || files.length === 0) return;
  const file = files[0];
  if (isMarkdownFile(file)) {
    readDroppedMarkdown(file);
  } else if (imgType.includes(file.type)) {
    insertDroppedImage(file, event);
  } else {
    throwError('不支持的文件类型');
  }
}

// ---- Images: uploaded to the image host and linked into the text ----------------------

function uploaderAvailable() {
  return typeof Uploader === 'function';
}

async function uploadLocalImage(file) {
  const overlay = document.getElementById('overlay');
  overlay.style.display = 'flex';
  try {
    return await uploadPastedPicture(file, bridge());
  } catch (error) {
    throwError(String(error));
    return undefined;
  } finally {
    overlay.style.display = 'none';
  }
}

function insertUploadedImage(file) {
  return uploadLocalImage(file).then((url) => {
    if (url) editor.replaceSelection(`![](${url})`, 'end');
  });
}

const pasteHtml = richPaste(editor, {
  uploadPicture: (file) => (uploaderAvailable() ? uploadLocalImage(file) : undefined),
  report: throwError,
});

function onPaste(cm, event) {
  const files = event.clipboardData ? event.clipboardData.files : null;
  const file = files && files.length > 0 ? files[0] : null;
  if (!file || !imgType.includes(file.type) || !uploaderAvailable()) {
    pasteHtml(cm, event);
    return;
  }
  event.preventDefault();
  insertUploadedImage(file);
}

function insertDroppedImage(file, event) {
  if (!uploaderAvailable()) return;
  const dropPoint = editor.coordsChar({ left: event.pageX, top: event.pageY }, 'page');
  uploadLocalImage(file).then((url) => {
    if (!url) return;
    const link = `![](${url})`;
    editor.replaceRange(link, dropPoint);
    editor.setCursor({ line: dropPoint.line, ch: dropPoint.ch + link.length });
    editor.focus();
  });
}

// ---- Page start -------------------------------------------------------------------

// Once per operation, not per change: a replace-all of a thousand matches is one report.
editor.on('changes', () => postToMain({ type: MESSAGE_TYPES.editorChange, value: getContent() }));
editor.on('paste', onPaste);
editor.on('drop', (cm, event) => onDropFiles(event));

sync.report((y0) => postToMain({ type: MESSAGE_TYPES.editorScroll, value: { y0 } }));

setTabInsertSpaces(true);

window.addEventListener('message', (event) => {
  if (event.origin !== location.origin || event.source !== window.parent) return;
  const data = event.data;
  // Through the window, where the page publishes it, so that a wrapper put there (a test
  // counting replacements) sees every one.
  if (data && data.type === MESSAGE_TYPES.update) window.setContent(data.value);
});

postToMain({ type: MESSAGE_TYPES.editorReady });

document.addEventListener('click', () => postToMain({ clicked: true }));

// Drops beside the editor (its margin) are handled as drops on it.
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  if (!event.target.closest || !event.target.closest('.CodeMirror')) onDropFiles(event);
});

// The file's text, changed elsewhere, in place of the editor's, keeping the cursor's
// line and the scroll position; undoable like an edit.
function takeText(text) {
  const cursor = editor.getCursor();
  const scroll = editor.getScrollInfo();
  editor.operation(() => {
    editor.replaceRange(text, CodeMirror.Pos(editor.firstLine(), 0), CodeMirror.Pos(editor.lastLine()), 'reload');
    editor.setCursor({ line: Math.min(cursor.line, editor.lastLine()), ch: cursor.ch });
    editor.scrollTo(scroll.left, scroll.top);
  });
}

// Puts the cursor at a place and scrolls the page so that it shows a third of the way
// down, for the main window's pre-flight findings.
function moveCursorTo(line, ch) {
  const place = { line, ch };
  editor.focus();
  editor.setCursor(place);
  const top = editor.charCoords(place, 'page').top;
  window.scrollTo(0, Math.max(0, top - window.innerHeight / 3));
}

bindExternalLinks();

// What the main page and the program's tests call on this window, and the state they
// read; nothing else is global here.
Object.assign(window, { editor, setContent, getContent, scroll, moveCursorTo, takeText, search });
exposePageState({
  isScrollingFromScript: [sync.scrollingFromScript, sync.setScrollingFromScript],
});
