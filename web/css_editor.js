// The theme editor's CSS pane: one CodeMirror editor whose every change goes to the
// main page, which keeps it as the draft and shows it in the theme preview.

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

// Converts an imported style sheet and makes it the editor's text; rejects, leaving
// the text as it was, when the converted sheet cannot be formatted.
async function loadCss(css) {
  setContent(await importCss(css));
}

setTabInsertSpaces(true);
editor.on('change', () => postToMain({ type: 'onChangeCss', value: getContent() }));
document.addEventListener('click', () => postToMain({ clicked: true }));
postToMain({ type: 'onReadyCss' });
