// The preview frame: renders the article and holds the style layers; its footnotes
// (preview/footnotes.js), the images carried from one article to the next
// (preview/image-reuse.js), WeChat-hosted images (preview/wechat-images.js) and scroll
// syncing (preview/scroll-sync.js) have modules of their own.
//
// Page state that the publishing converters (publish/*.js) read, through the accessor
// this page hands to publish/preview-state.js:
//   customCss            the prepared theme text, as in the `theme` style layer
//   highlightCss         the highlight theme text, as in the `hljs` style layer
//   macStyle             true while Mac-style code blocks are on
//   codeblockSettings    the current code-block settings record
//   postprocessMarkdown  the Markdown of the last conversion, after the front-matter step
//   revertImages(el)     puts the WeChat addresses back into a copy of the article
// The article itself is the element #tavrin, kept from one render to the next and
// patched block by block (preview/article-patch.js); its HTML is always that of a whole
// render of the text. Content messages are converted off the page's thread, latest text
// first, and a conversion that runs away is abandoned (render/render-queue.js).

import { bridge, defaultCodeblockSettings, downloadImage, exposePageState, getCodeblockSettings, stringToMap } from './utils.js';
import { createArticleConverters } from './render/incremental.js';
import { installQuickFormulaSearch, mayHoldFormula, quickFormulaSearch } from './render/formula-finder.js';
import { createArticlePatcher } from './preview/article-patch.js';
import { formulaCache, globalTexEffect } from './core/formula-cache.js';
import { createRetrySchedule, currentImageRetrySchedule, retryFailedImages, setImageRetrySchedule } from './render/image-retry.js';
import { boundedThemeText, holdsBoundedStyles, showNestingNotice } from './core/style-nesting.js';
import { createArticleUpdates } from './render/render-hold.js';
import { createRenderQueue } from './render/render-queue.js';
import { carryLocalImages, showLocalImages } from './preview/local-images.js';
import { exceedsNestingDepth, maxThemeSheetLength } from './core/theme-limits.js';
import { CSS_NESTING_LIMIT } from './core/css-nesting-bound.js';
import { ThemeTooComplexError, modifyCodeblockCss, replaceCSSVariables } from './render/theme-preparation.js';
import frontMatter from './vendor/marked/front-matter+esm.js';
import { mathJaxConfig } from './core/mathjax-config.js';
import { localImageUrl } from './core/local-image-address.js';
import { setPreviewSource } from './publish/preview-state.js';
import { getContent, getContentForMedium, getContentWithMathImg, getPostprocessMarkdown } from './publish/outputs.js';
import { getContentForGzh } from './publish/gzh.js';
import { handleImages, revertImages } from './preview/wechat-images.js';
import { addFootnotes, removeFootnotes } from './preview/footnotes.js';
import { buildArticle, imageMarkup, prepareNewNodes } from './preview/image-reuse.js';
import { reportScrolls, scroll, scrollingFromScript, setScrollingFromScript } from './preview/scroll-sync.js';
import { MESSAGE_TYPES } from './core/message-types.js';
import { createDiagramDrawer, loadDiagramLibrary } from './preview/diagrams.js';
import { diagramTheme } from './render/diagram-source.js';

// The typesetter reads its configuration when it loads, after this module.
window.MathJax = mathJaxConfig;

let customCss = '';
let highlightCss = '';
let codeblockSettings = getCodeblockSettings();
let macStyle = false;
let postprocessMarkdown = '';
// Whether the current theme lost rules to the nesting bound (core/style-nesting.js).
let themeNestingDropped = false;

// The configured parser, and the incremental converter that gives the same HTML as its
// parse, reusing the work on unchanged blocks.
const { parser: markdownParser, incremental: incrementalConverter } = createArticleConverters({
  marked,
  markedHighlight,
  hljs,
  frontMatter,
  stringToMap,
  onPostprocess: (text) => {
    postprocessMarkdown = text;
  },
});

// Off, every render converts the whole article from scratch (for comparisons).
let useIncrementalRender = true;

function postToParent(message) {
  window.parent.postMessage(message, location.origin);
}

// ---------------------------------------------------------------------------
// The article

// The article's HTML; throws when the text cannot be converted (an invalid YAML header).
function convertMarkdown(text) {
  return useIncrementalRender ? incrementalConverter.convert(text) : markdownParser.parse(text);
}

// Lets the typesetter forget the formulas of elements that are being taken out.
function forgetFormulas(...elements) {
  if (typeof MathJax !== 'undefined' && MathJax.typesetClear) MathJax.typesetClear(elements);
  forgetFormulaMenus(elements);
}

// The formula menu keeps the two listener functions it attached to each formula, under
// the formula's counter, and never lets go of them; those of a replaced article go here.
function forgetFormulaMenus(elements) {
  const store = typeof MathJax !== 'undefined' && MathJax.startup && MathJax.startup.document
    && MathJax.startup.document.menu && MathJax.startup.document.menu.menu
    && MathJax.startup.document.menu.menu.store;
  if (!store || !store.attrMap) return;
  const counters = new Set();
  for (const element of elements) {
    for (const container of element.querySelectorAll('mjx-container[ctxtmenu_counter]')) {
      counters.add(container.getAttribute('ctxtmenu_counter'));
    }
  }
  if (counters.size === 0) return;
  // Keys are a listener name followed by the counter ("…contextmenuFunc12").
  for (const key of Object.keys(store.attrMap)) {
    const counter = /(\d+)$/.exec(key);
    if (counter && counters.has(counter[1])) delete store.attrMap[key];
  }
}

// Takes a replaced article out of the page and, once the render is done, cuts it into
// pieces. Anything that still holds one of its nodes (a typesetter object, a listener,
// an image download still running) then keeps only that small piece alive, not the
// whole article with every formula: without this, memory grew by megabytes per render.
// Cutting frees most of the article's nodes, which is work the render need not wait for.
function discardArticle(article) {
  forgetFormulas(article);
  article.remove();
  setTimeout(() => cutApart(article), 0);
}

function cutApart(article) {
  for (const formula of article.querySelectorAll('mjx-container')) formula.replaceChildren();
  article.replaceChildren();
}

// Typesets the formulas of the whole page, or of the given nodes only.
function typesetFormulas(containers) {
  if (typeof MathJax === 'undefined' || !MathJax.typeset) return;
  // Even with nothing to find, a typesetting pass costs a patched render several ms.
  if (containers && quickFormulaSearch.enabled && !containers.some((node) => mayHoldFormula(node.textContent))) return;
  installQuickFormulaSearch(MathJax.startup.document);
  try {
    if (containers) MathJax.typeset(containers);
    else MathJax.typeset();
  } catch (error) {
    console.warn('公式排版失败', error);
  }
}

// Nodes taken out of the patched article: their formulas forgotten, and cut apart once
// the render is done, as a discarded article is.
function forgetNodes(nodes) {
  const elements = nodes.filter((node) => node.nodeType === 1);
  if (elements.length === 0) return;
  forgetFormulas(...elements);
  setTimeout(() => elements.forEach(cutApart), 0);
}

// The one article element, patched block by block (preview/article-patch.js).
const articlePatcher = createArticlePatcher({
  prepare: prepareNewNodes,
  forget: forgetNodes,
  typeset: typesetFormulas,
});
// Off, every render makes a new article element (for comparisons).
let usePatching = true;

// Diagrams are drawn after a render or a theme change, apart from the conversion, in
// the look the theme gives the article (render/diagram-source.js names the properties).
const diagramDrawer = createDiagramDrawer({
  loadLibrary: loadDiagramLibrary,
  readTheme: (article) => {
    const style = getComputedStyle(article);
    return diagramTheme((property) => style.getPropertyValue(property));
  },
});

function drawDiagrams() {
  const article = document.getElementById('tavrin');
  if (article) diagramDrawer.schedule(article);
}

// Renders `text` at once, on this thread.
function setContent(text) {
  const source = typeof text === 'string' ? text : '';
  let result;
  try {
    result = useIncrementalRender && usePatching
      ? { parts: incrementalConverter.convertParts(source) }
      : { html: convertMarkdown(source) };
  } catch (error) {
    result = { error: String(error) };
  }
  showConversion(result);
}

// Puts a conversion's result in the page: the article (from its HTML, or patched from
// its parts), or no article when the text could not be converted (it is not shown until
// the next render succeeds).
function showConversion(result) {
  let article = document.getElementById('tavrin');
  hideRenderNotice();
  removeFootnotes();
  if (result.error !== undefined) {
    console.warn('文章转换失败', result.error);
    if (article) discardArticle(article);
    updateNestingNotice();
    return;
  }
  if (result.parts === undefined || !usePatching) {
    const previous = article;
    article = buildArticle(result.html !== undefined ? result.html : result.parts.join(''), previous);
    if (previous) discardArticle(previous);
    article.id = 'tavrin';
    article.className = 'preview';
    document.body.appendChild(article);
    typesetFormulas();
  } else if (!article) {
    article = document.createElement('section');
    article.id = 'tavrin';
    article.className = 'preview';
    document.body.appendChild(article);
    articlePatcher.render(article, result.parts);
  } else if (result.parts.some((part) => globalTexEffect.test(part)) || !articlePatcher.patch(article, result.parts)) {
    // Definitions and labels reach from one formula to others: typeset everything.
    articlePatcher.render(article, result.parts);
  }
  handleImages(article);
  retryFailedImages(article, (image, copy) => imageMarkup.set(copy, imageMarkup.get(image)));
  updateNestingNotice();
  drawDiagrams();
}

function updateNestingNotice() {
  showNestingNotice({ article: holdsBoundedStyles(document.getElementById('tavrin')), theme: themeNestingDropped });
}

// Content messages: converted off this thread, the latest text first (render/render-queue.js),
// and shown unless the main page holds the article (render/render-hold.js). A conversion
// that runs past the limit leaves a plain notice in place of the article.
const RENDER_TIME_LIMIT_MS = 6000;
let renderQueue = null;

const articleUpdates = createArticleUpdates({
  startQueue: ({ onResult, onTimeout }) => {
    renderQueue = createRenderQueue({
      workerUrl: 'render/convert-worker.js',
      timeLimit: RENDER_TIME_LIMIT_MS,
      convertHere(text) {
        try {
          return { html: convertMarkdown(text), postprocessed: postprocessMarkdown };
        } catch (error) {
          return { error: String(error) };
        }
      },
      onResult,
      onTimeout,
    });
    return renderQueue;
  },
  showResult,
  showTimeout,
  addFootnotes,
});

function showResult(result) {
  if (result.postprocessed !== undefined) postprocessMarkdown = result.postprocessed;
  showConversion(result);
}

function showTimeout() {
  const previous = document.getElementById('tavrin');
  if (previous) discardArticle(previous);
  showRenderNotice();
  updateNestingNotice();
}

function requestRender(text) {
  const source = typeof text === 'string' ? text : '';
  if (useIncrementalRender) articleUpdates.request(source);
  else articleUpdates.showHere(() => setContent(source));
}

// For other pages and tests: how many renders content messages asked for, and whether
// one is still to be shown.
function renderCount() {
  return articleUpdates.count();
}

function isRendering() {
  return articleUpdates.busy();
}

// Footnotes go on the article of the latest text asked for, once it is shown.
function requestFootnotes() {
  articleUpdates.requestFootnotes();
}

// Called by the main page around its drawing of the article.
function holdRenders() {
  articleUpdates.hold();
}

function releaseRenders() {
  articleUpdates.release();
}

// A plain notice in the page, known by its id; `first` puts it before the article, which
// stays the page's last child.
function showNotice(id, text, first = false) {
  if (document.getElementById(id)) return;
  const notice = document.createElement('p');
  notice.id = id;
  notice.className = 'preview';
  notice.textContent = text;
  if (first) document.body.prepend(notice);
  else document.body.appendChild(notice);
}

function hideNotice(id) {
  const notice = document.getElementById(id);
  if (notice) notice.remove();
}

function showRenderNotice() {
  showNotice('render-notice', '这篇文章过于复杂，无法在合理的时间内显示预览。编辑器中的文字不受影响。');
}

function hideRenderNotice() {
  hideNotice('render-notice');
}

// ---------------------------------------------------------------------------
// Style layers: one element each in the head, replaced by id and appended last.

function removeLayer(id) {
  const element = document.getElementById(id);
  if (element) element.remove();
}

function setStylesheet(id, href) {
  const link = document.createElement('link');
  link.id = id;
  link.rel = 'stylesheet';
  link.href = href;
  // Formulas typeset before the sheet arrived were measured without it.
  link.addEventListener('load', () => formulaCache.forgetAll());
  document.head.appendChild(link);
}

function setStyleText(id, text) {
  const style = document.createElement('style');
  style.id = id;
  style.textContent = text;
  document.head.appendChild(style);
}

function setPreviewMode(href) {
  formulaCache.forgetAll();
  removeLayer('style');
  setStylesheet('style', href);
}

function setHighlight(css) {
  formulaCache.forgetAll();
  removeLayer('hljs');
  setStyleText('hljs', css);
  highlightCss = css;
}

// Throws ThemeTooComplexError for a theme too large or nested too deep to prepare in
// good time (the parser slows down sharply with nesting in values).
function prepareTheme(css, settings) {
  if (css.length > maxThemeSheetLength || exceedsNestingDepth(css, CSS_NESTING_LIMIT, '([')) {
    throw new ThemeTooComplexError();
  }
  const resolved = replaceCSSVariables(css);
  try {
    return modifyCodeblockCss(resolved, settings.fontSize, settings.fontFamily);
  } catch (error) {
    console.warn('代码块字体设置未能应用', error);
    return resolved;
  }
}

// A theme that cannot be prepared is not applied, and the preview says that the theme,
// not the article, is at fault.
function setCustomTheme(css) {
  formulaCache.forgetAll();
  removeLayer('theme');
  hideNotice('theme-notice');
  themeNestingDropped = false;
  try {
    // Measured before bounding, which reads the whole text.
    if (css.length > maxThemeSheetLength) throw new ThemeTooComplexError();
    const theme = boundedThemeText(css, (text) => prepareTheme(text, codeblockSettings));
    customCss = theme.text;
    themeNestingDropped = theme.dropped;
  } catch (error) {
    console.warn('主题未能应用', error);
    customCss = '';
    showNotice('theme-notice',
      '当前主题过大或过于复杂，无法在合理的时间内准备好，预览没有使用它。请换一个主题，或在主题编辑器中删除它。', true);
  }
  setStyleText('theme', customCss);
  updateNestingNotice();
  drawDiagrams();
}

function setCodeblockSettings(settings) {
  if (settings !== null && typeof settings === 'object') {
    codeblockSettings = { ...defaultCodeblockSettings, ...settings };
  }
  macStyle = codeblockSettings.isMacStyle === true;
  if (macStyle || document.getElementById('macStyle')) formulaCache.forgetAll();
  removeLayer('macStyle');
  if (macStyle) setStylesheet('macStyle', 'mac_style.css');
}

function onUpdate(data) {
  if (data.content) requestRender(data.content);
  if (data.highlightCss) setHighlight(data.highlightCss);
  if (data.previewMode) setPreviewMode(data.previewMode);
  setCodeblockSettings(data.codeblockSettings);
  // Last, so the theme is prepared with the settings that this message brought.
  if (data.themeValue) setCustomTheme(data.themeValue);
}

reportScrolls(postToParent);

// ---------------------------------------------------------------------------
// Messages

const messageHandlers = {
  [MESSAGE_TYPES.update]: onUpdate,
  [MESSAGE_TYPES.contentChange]: (data) => requestRender(data.content),
  [MESSAGE_TYPES.previewModeChange]: (data) => {
    if (data.previewMode) setPreviewMode(data.previewMode);
  },
  [MESSAGE_TYPES.footnoteChange]: () => requestFootnotes(),
};

// Only the parent (the main page) drives this page. Opened on its own, the page is its
// own parent, which lets it be driven directly.
window.addEventListener('message', (event) => {
  if (event.source !== window.parent || event.origin !== location.origin) return;
  const data = event.data;
  if (data === null || typeof data !== 'object') return;
  const handler = Object.hasOwn(messageHandlers, data.type) ? messageHandlers[data.type] : null;
  if (!handler) return;
  handler(data);
});

document.addEventListener('click', () => postToParent({ clicked: true }));

window.addEventListener('load', () => postToParent({ type: MESSAGE_TYPES.previewReady }));

setPreviewSource(() => ({
  customCss, highlightCss, macStyle, postprocessMarkdown, revertImages, carryLocalImages,
  diagramsSettled: () => diagramDrawer.settled(),
}));

// What the main page, the host and the program's tests call on this window, and the
// page state they read (and some set); nothing else is global here.
Object.assign(window, {
  setContent, scroll, getContent, getContentForGzh, getContentWithMathImg, getPostprocessMarkdown, getContentForMedium,
  requestRender, renderCount, isRendering, holdRenders, releaseRenders, setCustomTheme, onUpdate,
  revertImages, messageHandlers, markdownParser, quickFormulaSearch, formulaCache, createRetrySchedule, showLocalImages,
  bridge, downloadImage, getCodeblockSettings, localImageUrl,
});
exposePageState({
  customCss: [() => customCss, (value) => { customCss = value; }],
  highlightCss: [() => highlightCss, (value) => { highlightCss = value; }],
  codeblockSettings: [() => codeblockSettings, (value) => { codeblockSettings = value; }],
  macStyle: [() => macStyle, (value) => { macStyle = value; }],
  isScrollingFromScript: [scrollingFromScript, setScrollingFromScript],
  postprocessMarkdown: [() => postprocessMarkdown, (value) => { postprocessMarkdown = value; }],
  useIncrementalRender: [() => useIncrementalRender, (value) => { useIncrementalRender = value; }],
  usePatching: [() => usePatching, (value) => { usePatching = value; }],
  renderQueue: [() => renderQueue],
  imageRetrySchedule: [currentImageRetrySchedule, setImageRetrySchedule],
  // Diagrams drawn so far, and whether a pass of drawing is running.
  diagramDrawCount: [() => diagramDrawer.draws()],
  diagramsDrawing: [() => diagramDrawer.busy()],
  // A benchmark replaces it to time each conversion shown.
  showConversion: [() => showConversion, (replacement) => { showConversion = replacement; }],
});
