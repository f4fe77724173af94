// The article for Toutiao, Zhihu, Juejin and Medium. Each HTML output is a converted
// copy of the article with no styles written in: the receiving editor gives it its own
// look. All read the preview's article at the call and change nothing in the preview.

import { previewState } from './preview-state.js';
import { removeScripts } from './no-script.js';
import { convertForMedium } from './medium.js';

// A deep copy of the rendered article, or null before the first render.
export function copyArticle() {
  const article = document.getElementById('tavrin');
  return article ? article.cloneNode(true) : null;
}

// Replaces every formula container by what `make` builds from it, in the same wrapper.
export function replaceFormulas(root, make) {
  for (const container of root.querySelectorAll('mjx-container')) {
    const wrapper = container.parentNode;
    const replacement = make(container);
    container.remove();
    if (wrapper) wrapper.appendChild(replacement);
  }
}

// Each formula as an image of its own self-contained SVG.
export function formulaAsSvgImage(container) {
  const image = document.createElement('img');
  const svg = container.firstElementChild;
  image.setAttribute('src', 'data:image/svg+xml,' + encodeURIComponent(svg ? svg.outerHTML : ''));
  return image;
}

// Each formula as the placeholder Zhihu's editor takes: its TeX source in `alt`.
export function formulaAsTexPlaceholder(container) {
  const image = document.createElement('img');
  image.setAttribute('alt', container.getAttribute('math') || '');
  image.setAttribute('data-eeimg', 'true');
  image.setAttribute('style', 'margin: 0 auto; width: auto; max-width: 100%;');
  return image;
}

export function finishCopy(copy) {
  previewState().carryLocalImages(copy, true);
  previewState().revertImages(copy);
  removeScripts(copy);
  return copy.outerHTML;
}

// Toutiao and any platform without an output of its own.
export function getContent() {
  const copy = copyArticle();
  if (!copy) return '';
  replaceFormulas(copy, formulaAsSvgImage);
  return finishCopy(copy);
}

// Zhihu.
export function getContentWithMathImg() {
  const copy = copyArticle();
  if (!copy) return '';
  replaceFormulas(copy, formulaAsTexPlaceholder);
  return finishCopy(copy);
}

// Juejin takes the Markdown itself, as the latest render saw it after its header was
// turned into a heading and a quote.
export function getPostprocessMarkdown() {
  return previewState().postprocessMarkdown;
}

export function getContentForMedium() {
  const copy = copyArticle();
  if (!copy) return '';
  convertForMedium(copy);
  return finishCopy(copy);
}
