// The theme editor's CSS pane: one CodeMirror editor whose every change goes to the
// main page, which keeps it as the draft and shows it in the theme preview.

import { createSheetImporter } from '../theme-import/import-runner.js';
import { getContent, postToMain, setContent, setTabInsertSpaces, useEditor } from '../core/code-editor.js';
import { MESSAGE_TYPES } from '../core/message-types.js';
import { followColourScheme } from '../core/editor-theme.js';

const editor = CodeMirror(document.body, {
  mode: 'text/css',
  theme: 'juejin',
  lineNumbers: false,
  autofocus: true,
  tabSize: 4,
  indentUnit: 4,
  lineWrapping: true,
  smartIndent: true,
  readOnly: false,
  extraKeys: { 'Ctrl-I': 'indentAuto' },
});
followColourScheme(editor);
useEditor(editor);

// The importer and its libraries run in a worker (theme-import/import-worker.js), which is
// ended when an import runs past the time limit.
const IMPORT_TIME_LIMIT_MS = 10000;
const sheetImporter = createSheetImporter({ workerUrl: 'theme-import/import-worker.js', timeLimit: IMPORT_TIME_LIMIT_MS });

// Converts an imported style sheet and makes it the editor's text; rejects, leaving
// the text as it was, when the sheet is refused, cannot be formatted or takes too long.
async function loadCss(css) {
  setContent(await sheetImporter.convert(css));
}

setTabInsertSpaces(true);
editor.on('change', () => postToMain({ type: MESSAGE_TYPES.cssEditorChange, value: getContent() }));
document.addEventListener('click', () => postToMain({ clicked: true }));
postToMain({ type: MESSAGE_TYPES.cssEditorReady });

// What the main page and the program's tests call on this window.
Object.assign(window, { editor, setContent, getContent, loadCss });
