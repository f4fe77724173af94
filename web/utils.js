// Helpers shared by every page of the program. A classic script: everything here
// is a page-level binding that the page's own scripts call directly.

// The host bridge lives on the top window; frames reach it through their parent.
function bridge() {
  return window.tavrin || window.parent.tavrin;
}

// Built-in WeChat themes in display order; `author` is the credit shown beside the name.
const builtinThemes = [
  { id: 'gzh_default', name: '默认', author: '' },
  { id: 'orangeheart', name: 'Orange Heart', author: 'Tavrin 设计' },
  { id: 'rainbow', name: 'Rainbow', author: 'Tavrin 设计' },
  { id: 'lapis', name: 'Lapis', author: 'Tavrin 设计' },
  { id: 'pie', name: 'Pie', author: 'Tavrin 设计' },
  { id: 'maize', name: 'Maize', author: 'Tavrin 设计' },
  { id: 'purple', name: 'Purple', author: 'Tavrin 设计' },
  { id: 'phycat', name: '物理猫-薄荷', author: 'Tavrin 设计' },
];

// Code highlight styles; the sheet of each is highlight/styles/<id>.min.css.
const highlightThemes = [
  { id: 'atom-one-dark' },
  { id: 'atom-one-light' },
  { id: 'dracula' },
  { id: 'github-dark' },
  { id: 'github' },
  { id: 'monokai' },
  { id: 'solarized-dark' },
  { id: 'solarized-light' },
  { id: 'xcode' },
];

// Media types that may be uploaded as images.
const imgType = ['image/bmp', 'image/png', 'image/jpeg', 'image/gif', 'video/mp4'];

function readAsText(path) {
  return bridge().readFileText(path);
}

function writeAsBinary(path, bytes) {
  return bridge().writeFileBytes(path, bytes);
}

function setLastArticle(text) {
  localStorage.setItem('lastArticle', text);
}

// The text after the last dot, in its own case; empty when there is no usable dot.
function getFileExtension(filename) {
  if (typeof filename !== 'string' || filename === '') return '';
  const dot = filename.lastIndexOf('.');
  return dot > 0 ? filename.slice(dot + 1) : '';
}

// Links of class external-link open in the system browser, never inside the program.
// Only links present when this script runs are bound.
document.querySelectorAll('.external-link').forEach((link) => {
  link.addEventListener('click', (event) => {
    event.preventDefault();
    bridge().openExternal(link.href).catch((error) => console.error('打开链接失败', error));
  });
});
