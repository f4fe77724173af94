// The WeChat copy of the article: every rule of the theme, the highlight theme and (when
// on) the Mac-style code-block sheet written inline as the preview's cascade resolves
// them, since WeChat's editor keeps inline styles only. Reads the preview's state
// (customCss, highlightCss, macStyle and the order of its style layers) at the call.

import { diagramsDrawn, previewState } from './preview-state.js';
import { collectStyleRules, combineStyleSheets } from './css-rules.js';
import { getWechatImageCdnPrefix } from '../utils.js';
import { removeScripts } from './no-script.js';
import { convertForWechat, inlineFormulaRuleLook } from './wechat-transforms.js';
import { diagramForWechat, setDiagramsAside } from './diagram-svg.js';
import { alertsToSections } from './alert-sections.js';

// Alerts become sections once every style is written in (the finishing step writes some
// into the text), so the text is read back for it when it holds any.
function alertsAsSections(html) {
  if (!html.includes('markdown-alert')) return html;
  const holder = document.createElement('template');
  holder.innerHTML = html;
  alertsToSections(holder.content);
  return holder.innerHTML;
}

export async function fetchMacStyleSheet() {
  const response = await fetch('mac_style.css');
  if (!response.ok) throw new Error(`mac_style.css: HTTP ${response.status}`);
  return response.text();
}

// The sheets in force at the call, in the order in which the preview's head holds their
// layers: among rules of equal weight the later one wins, in the copy as in the preview.
export async function sheetsInForce() {
  const { customCss, highlightCss, macStyle } = previewState();
  const layers = [{ id: 'theme', text: customCss }, { id: 'hljs', text: highlightCss }];
  if (macStyle) layers.push({ id: 'macStyle', text: await fetchMacStyleSheet() });
  const headOrder = [...document.head.children];
  const position = (id) => headOrder.indexOf(document.getElementById(id));
  return layers.sort((a, b) => position(a.id) - position(b.id)).map((layer) => layer.text);
}

// The rule list of the last sheets converted. Parsing is a good share of a conversion's
// time and the sheets rarely change between copies; the list is only read.
let lastStyleRules = { sheets: null, rules: null };

export function styleRulesOf(sheets) {
  const known = lastStyleRules.sheets;
  if (known && known.length === sheets.length && known.every((text, i) => text === sheets[i])) {
    return lastStyleRules.rules;
  }
  const rules = collectStyleRules(combineStyleSheets(sheets));
  lastStyleRules = { sheets, rules };
  return rules;
}

// The last conversion, kept for the next call while the preview has not changed: the
// pre-flight check converts after every pause in typing, and a copy made after it then
// costs no conversion. Any change in the preview's page (a render, a typeset formula, a
// downloaded image) counts as a change; the sheets and the image host are compared.
let articleChanges = 0;
let articleWatch = null;
let lastConversion = null;

export function articleChangeCount() {
  if (!articleWatch) {
    articleWatch = new MutationObserver(() => { articleChanges += 1; });
    articleWatch.observe(document.documentElement, { subtree: true, childList: true, attributes: true, characterData: true });
    articleChanges += 1;
  }
  if (articleWatch.takeRecords().length > 0) articleChanges += 1;
  return articleChanges;
}

export function sameTexts(a, b) {
  return a.length === b.length && a.every((text, i) => text === b[i]);
}

// Lets the page handle input between the steps of a conversion run in the background.
export function yieldToInput() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// Completes with the article's HTML for WeChat, or an empty text before the first
// render. Fails as a whole (no partial text) when the Mac-style sheet cannot be read,
// a selector is rejected by the engine or a pseudo-element's SVG cannot be decoded.
// `options.plain` runs the straightforward rule matching, which gives the same text,
// always afresh. `options.background` lets input in between the steps (the copy is
// taken first, once the preview has drawn its diagrams, so the text is the article as
// it was then).
export async function getContentForGzh(options = {}) {
  const plain = Boolean(options.plain);
  const pause = options.background ? yieldToInput : () => undefined;
  await diagramsDrawn();
  const sheets = await sheetsInForce();
  const rules = plain ? collectStyleRules(combineStyleSheets(sheets)) : styleRulesOf(sheets);

  // Cloned after the wait, so a render that happened meanwhile is what gets copied.
  const article = document.getElementById('tavrin');
  if (!article) return '';
  const changes = articleChangeCount();
  const imageHost = getWechatImageCdnPrefix();
  const known = lastConversion;
  if (!plain && known && known.article === article && known.changes === changes &&
      known.imageHost === imageHost && sameTexts(known.sheets, sheets)) {
    return known.html;
  }
  const copy = article.cloneNode(true);
  const putDiagramsBack = setDiagramsAside(article, copy, diagramForWechat);
  await pause();
  // The article's own script goes first; what the conversion adds is kept free of it
  // as it is made (declarations and pseudo-elements), so the styles written in need not
  // be read again.
  removeScripts(copy);
  await pause();
  const finish = await convertForWechat(copy, rules, plain, pause);
  putDiagramsBack();
  previewState().revertImages(copy);
  copy.setAttribute('data-provider', 'Tavrin');
  await pause();
  const html = alertsAsSections(inlineFormulaRuleLook(finish(copy.outerHTML)));
  if (!plain) lastConversion = { article, changes, imageHost, sheets, html };
  return html;
}
