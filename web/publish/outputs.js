// The article for Toutiao, Zhihu, Juejin and Medium. Each HTML output is a converted
// copy of the article with no styles written in: the receiving editor gives it its own
// look. All read the preview's article once its diagrams are drawn, and change nothing
// in the preview.

import { diagramsDrawn, previewState } from './preview-state.js';
import { removeScripts } from './no-script.js';
import { convertForMedium } from './medium.js';
import { flattenFormulas, formulaAsSvgImage, formulaAsTexPlaceholder } from './formulas.js';
import { diagramAsPngImage, diagramAsSvgImage, replaceDiagrams, setDiagramsAside } from './diagram-svg.js';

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

// Diagrams go as pictures: an SVG image where the editor takes one (Toutiao's keeps the
// formulas' SVG images too), a PNG where it is known to refuse SVG (Zhihu's and Medium's
// take only raster pictures, which they upload again).

// Toutiao and any platform without an output of its own.
export async function getContent() {
  await diagramsDrawn();
  const copy = copyArticle();
  if (!copy) return '';
  setDiagramsAside(document.getElementById('tavrin'), copy, diagramAsSvgImage)();
  flattenFormulas(copy, formulaAsSvgImage);
  return finishCopy(copy);
}

// Zhihu.
export async function getContentWithMathImg() {
  await diagramsDrawn();
  const copy = copyArticle();
  if (!copy) return '';
  await replaceDiagrams(document.getElementById('tavrin'), copy, diagramAsPngImage);
  flattenFormulas(copy, formulaAsTexPlaceholder);
  return finishCopy(copy);
}

// Juejin takes the Markdown itself, as the latest render saw it after its header was
// turned into a heading and a quote.
export function getPostprocessMarkdown() {
  return previewState().postprocessMarkdown;
}

export async function getContentForMedium() {
  await diagramsDrawn();
  const copy = copyArticle();
  if (!copy) return '';
  await replaceDiagrams(document.getElementById('tavrin'), copy, diagramAsPngImage);
  convertForMedium(copy);
  return finishCopy(copy);
}
