// The article for Toutiao, Zhihu, Juejin and Medium. Each HTML output is a converted
// copy of the article with no styles written in: the receiving editor gives it its own
// look. All read the preview's article at the call and change nothing in the preview.

// A deep copy of the rendered article, or null before the first render.
function copyArticle() {
  const article = document.getElementById('tavrin');
  return article ? article.cloneNode(true) : null;
}

// Replaces every formula container by what `make` builds from it, in the same wrapper.
function replaceFormulas(root, make) {
  for (const container of root.querySelectorAll('mjx-container')) {
    const wrapper = container.parentNode;
    const replacement = make(container);
    container.remove();
    if (wrapper) wrapper.appendChild(replacement);
  }
}

// Each formula as an image of its own self-contained SVG.
function formulaAsSvgImage(container) {
  const image = document.createElement('img');
  const svg = container.firstElementChild;
  image.setAttribute('src', 'data:image/svg+xml,' + encodeURIComponent(svg ? svg.outerHTML : ''));
  return image;
}

// Each formula as the placeholder Zhihu's editor takes: its TeX source in `alt`.
function formulaAsTexPlaceholder(container) {
  const image = document.createElement('img');
  image.setAttribute('alt', container.getAttribute('math') || '');
  image.setAttribute('data-eeimg', 'true');
  image.setAttribute('style', 'margin: 0 auto; width: auto; max-width: 100%;');
  return image;
}

function finishCopy(copy) {
  carryLocalImages(copy, true);
  revertImages(copy);
  removeScripts(copy);
  return copy.outerHTML;
}

// Toutiao and any platform without an output of its own.
function getContent() {
  const copy = copyArticle();
  if (!copy) return '';
  replaceFormulas(copy, formulaAsSvgImage);
  return finishCopy(copy);
}

// Zhihu.
function getContentWithMathImg() {
  const copy = copyArticle();
  if (!copy) return '';
  replaceFormulas(copy, formulaAsTexPlaceholder);
  return finishCopy(copy);
}

// Juejin takes the Markdown itself, as the latest render saw it after its header was
// turned into a heading and a quote.
function getPostprocessMarkdown() {
  return postprocessMarkdown;
}

function getContentForMedium() {
  const copy = copyArticle();
  if (!copy) return '';
  convertForMedium(copy);
  return finishCopy(copy);
}
