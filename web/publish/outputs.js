// The article for Toutiao, Zhihu, Juejin and Medium. Each HTML output is a converted
// copy of the article with no styles written in: the receiving editor gives it its own
// look. All read the preview's article at the call and change nothing in the preview.

import { previewState } from './preview-state.js';
import { removeScripts } from './no-script.js';
import { convertForMedium } from './medium.js';
import { flattenFormulas, formulaAsSvgImage, formulaAsTexPlaceholder } from './formulas.js';

// A deep copy of the rendered article, or null before the first render.
export function copyArticle() {
  const article = document.getElementById('tavrin');
  return article ? article.cloneNode(true) : null;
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
  flattenFormulas(copy, formulaAsSvgImage);
  return finishCopy(copy);
}

// Zhihu.
export function getContentWithMathImg() {
  const copy = copyArticle();
  if (!copy) return '';
  flattenFormulas(copy, formulaAsTexPlaceholder);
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
