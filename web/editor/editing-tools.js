// The Markdown editor's writing tools, wired in one place: formatting keys and the
// right-button menu, inserting tables, pictures and formulas, tidying the document and
// the counts under the editor. The page hands in what reaches beyond the editor.

import { FORMAT_KEYS, formatKeyMap, insertFormula, insertTable, runFormat, runLink } from './format-commands.js';
import { editorMenu } from './editor-menu.js';
import { statusLine } from './status-line.js';

// `host`: { readClipboardText() -> text or null, insertPicture(), formatDocument() }.
// Returns the keys for the editor's extra keys.
export function setUpEditingTools(editor, host) {
  const run = (id) => {
    if (id === 'link') runLink(editor, host.readClipboardText);
    else if (id === 'image') host.insertPicture();
    else if (id === 'formula') insertFormula(editor);
    else if (id === 'formatDocument') host.formatDocument();
    else if (Object.values(FORMAT_KEYS).includes(id)) runFormat(editor, id);
  };
  const menu = editorMenu(document, { run, insertTable: (rows, columns) => insertTable(editor, rows, columns) });
  // Taken before the editor's own handling, which would move the selection.
  editor.on('contextmenu', (cm, event) => {
    event.preventDefault();
    menu.open(event.clientX, event.clientY);
  });
  statusLine(document, editor);
  return {
    keys: { ...formatKeyMap(host.readClipboardText), 'Shift-Alt-F': () => host.formatDocument() },
    run,
  };
}
