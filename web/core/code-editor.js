// What the two code-editor pages (Markdown, CSS) share. Each page creates its one
// CodeMirror editor and hands it to `useEditor` before calling the others.

let editor = null;

export function useEditor(codeMirror) {
  editor = codeMirror;
}

export function postToMain(message) {
  window.parent.postMessage(message, location.origin);
}

export function getContent() {
  return editor.getValue();
}

// Replaces the whole text with a fresh undo history.
export function setContent(content) {
  editor.setValue(content);
  editor.clearHistory();
  editor.markClean();
}

// Tab types spaces, as many as the indent unit, in place of the selection; switched
// off, Tab does what the editor component does by default.
export function setTabInsertSpaces(enabled) {
  CodeMirror.keyMap.basic.Tab = enabled
    ? (cm) => cm.replaceSelection(' '.repeat(cm.getOption('indentUnit')), 'end', '+input')
    : 'defaultTab';
}
