// The formatting actions (format-text.js) applied to the editor: each rewrites the
// lines the main selection touches in one change, so that one undo takes it back, and
// the keys that run them. The menu (editor-menu.js) runs the same commands.

import { applyFormat, clipboardLinkTarget, tableMarkdown } from './format-text.js';

// Key -> action, in CodeMirror's key names. Listed in the README.
export const FORMAT_KEYS = Object.freeze({
  'Ctrl-B': 'bold',
  'Ctrl-I': 'italic',
  'Ctrl-K': 'link',
  'Shift-Ctrl-K': 'code',
  'Ctrl-1': 'heading1',
  'Ctrl-2': 'heading2',
  'Ctrl-3': 'heading3',
  'Ctrl-4': 'heading4',
  'Ctrl-5': 'heading5',
  'Ctrl-6': 'heading6',
  'Shift-Ctrl-7': 'orderedList',
  'Shift-Ctrl-8': 'unorderedList',
  'Shift-Ctrl-Q': 'quote',
  'Shift-Ctrl-X': 'strikethrough',
});

// A change of its own in the history: an origin without "+" never merges with the
// changes before or after it.
const ORIGIN = 'format';

export function runFormat(cm, action, options) {
  // The main selection; further ones are left as they are.
  const from = cm.getCursor('from');
  const to = cm.getCursor('to');
  const lines = [];
  for (let line = from.line; line <= to.line; line += 1) lines.push(cm.getLine(line));
  const result = applyFormat(action, {
    lines, from: { line: 0, ch: from.ch }, to: { line: to.line - from.line, ch: to.ch },
  }, options);
  const at = ({ line, ch }) => ({ line: from.line + line, ch });
  cm.operation(() => {
    const text = result.lines.join('\n');
    if (text !== lines.join('\n')) {
      cm.replaceRange(text, { line: from.line, ch: 0 }, { line: to.line, ch: lines[lines.length - 1].length }, ORIGIN);
    }
    cm.setSelection(at(result.from), at(result.to));
  });
  cm.focus();
}

// A link takes a web address on the clipboard as its target; the clipboard is read
// through the host (`readClipboardText`, completing with text or null).
export async function runLink(cm, readClipboardText) {
  let url = '';
  try {
    url = clipboardLinkTarget(await readClipboardText());
  } catch {
    url = '';
  }
  runFormat(cm, 'link', { url });
}

// Text put in place of the selection as a block of its own lines, with the cursor
// `cursorLine` lines into it at its end.
export function insertBlock(cm, text, cursorLine = 0) {
  const from = cm.getCursor('from');
  const to = cm.getCursor('to');
  const before = from.ch > 0 ? '\n\n' : '';
  const after = to.ch < cm.getLine(to.line).length ? '\n\n' : '';
  cm.operation(() => {
    cm.replaceRange(before + text + after, from, to, ORIGIN);
    const line = from.line + (before ? 2 : 0) + cursorLine;
    cm.setCursor({ line, ch: cm.getLine(line).length });
  });
  cm.focus();
}

export function insertTable(cm, rows, columns) {
  insertBlock(cm, tableMarkdown(rows, columns));
  const line = cm.getCursor().line - rows - 1;
  cm.setCursor({ line, ch: 2 });
}

// A display formula around the selection (or an empty one to write in).
export function insertFormula(cm) {
  const selected = cm.getSelection();
  insertBlock(cm, `$$\n${selected}\n$$`, 1);
}

// The key map: every formatting key, for the editor's extra keys.
export function formatKeyMap(readClipboardText) {
  const keys = {};
  for (const [key, action] of Object.entries(FORMAT_KEYS)) {
    keys[key] = action === 'link' ? (cm) => { runLink(cm, readClipboardText); } : (cm) => runFormat(cm, action);
  }
  return keys;
}
