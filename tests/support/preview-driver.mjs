// Drives the preview frame of a running program (see program.mjs) the way the main page
// does, by posted messages: gives it an article and style layers, and calls its
// converters.

import { frame, waitFor } from './program.mjs';

// Waits until the workbench's load sequence has filled the preview (article and theme),
// so that nothing it sends later overrides what a test sets.
export async function waitForPreview(driver) {
  await waitFor(() => driver.executeScript(`
    const preview = document.getElementById('rightFrame').contentWindow;
    const doc = preview.document;
    return Boolean(doc.getElementById('tavrin') && doc.getElementById('theme') &&
      typeof preview.getContentForGzh === 'function');`), 30000, 'the preview to show the article and theme');
}

// Sends style layers as the workbench's onUpdate does and waits until they are in place.
// theme and highlight are asset ids, or themeText and highlightText the sheets
// themselves; macStyle switches the Mac-style code blocks.
export async function setPreviewStyles(driver, {
  theme = 'gzh_default', highlight = 'github', themeText = null, highlightText = null, macStyle = false,
} = {}) {
  const error = await driver.executeAsyncScript(`
    const [theme, highlight, themeText, highlightText, macStyle, done] = arguments;
    const preview = document.getElementById('rightFrame').contentWindow;
    const old = preview.document.getElementById('theme');
    if (old) old.setAttribute('data-replaced', '');
    const sheet = (text, address) => text !== null ? text : fetch(address).then((r) => r.text());
    Promise.all([sheet(themeText, 'themes/' + theme + '.css'), sheet(highlightText, 'vendor/highlight/styles/' + highlight + '.min.css')])
      .then(([themeValue, highlightCss]) => {
        preview.postMessage({
          type: 'onUpdate',
          highlightCss,
          themeValue,
          codeblockSettings: { isMacStyle: macStyle, hightlightTheme: highlight, fontSize: '12px', fontFamily: null },
        }, location.origin);
        done(null);
      }, (error) => done(String(error)));`, theme, highlight, themeText, highlightText, macStyle);
  if (error) throw new Error(error);
  await waitFor(() => driver.executeScript(`
    const [macStyle] = arguments;
    const doc = document.getElementById('rightFrame').contentWindow.document;
    const layer = doc.getElementById('theme');
    return Boolean(layer) && !layer.hasAttribute('data-replaced') &&
      Boolean(doc.getElementById('macStyle')) === macStyle;`, macStyle), 10000, 'the style layers');
}

// Renders the article in the preview (as the workbench relays the editor's text) and
// waits until the new article is in the page.
export async function setPreviewArticle(driver, markdown) {
  await driver.executeScript(`
    const [markdown] = arguments;
    const preview = document.getElementById('rightFrame').contentWindow;
    window.rendersBefore = preview.renderCount();
    preview.postMessage({ type: 'onContentChange', content: markdown }, location.origin);`, markdown);
  // The preview keeps its article element and patches it.
  await waitFor(() => driver.executeScript(`
    const preview = document.getElementById('rightFrame').contentWindow;
    return preview.renderCount() > window.rendersBefore && !preview.isRendering()
      && Boolean(preview.document.getElementById('tavrin'));`), 30000, 'the article to render');
}

// Calls one converter of the preview and resolves with its text, or {error} when it fails.
export async function convert(driver, converter, options) {
  return driver.executeAsyncScript(`
    const [converter, options, done] = arguments;
    const preview = document.getElementById('rightFrame').contentWindow;
    Promise.resolve()
      .then(() => preview[converter](options))
      .then((text) => done(text), (error) => done({ error: String(error) }));`, converter, options ?? {});
}

// Adds link footnotes to the current article, as the footnote button does.
export async function addPreviewFootnotes(driver) {
  await driver.executeScript(`
    document.getElementById('rightFrame').contentWindow.postMessage({ type: 'onFootnoteChange' }, location.origin);`);
  await waitFor(() => driver.executeScript(`
    return Boolean(document.getElementById('rightFrame').contentWindow.document.getElementById('footnotes'));`),
  10000, 'the footnotes');
}

// Parses an output in the main page and runs `body` on its root element (`root`);
// resolves with what `body` returns.
export function inspect(driver, html, body) {
  return driver.executeScript(`
    const template = document.createElement('template');
    template.innerHTML = arguments[0];
    const root = template.content.firstElementChild;
    ${body}`, html);
}

// Makes the given address (scheme and host) the WeChat image CDN for the whole program.
export async function useImageHost(app, prefix) {
  await app.driver.executeScript("localStorage.setItem('wechatImageCdnPrefix', arguments[0]);", prefix);
}

export function inPreview(driver) {
  return frame(driver, 'rightFrame');
}

export async function waitForPreviewReady(driver) {
  await waitFor(() => inPreview(driver).execute(
    'return document.readyState === "complete" && typeof setContent === "function" && typeof MathJax !== "undefined" && !!MathJax.typeset'),
  20000, 'the preview page');
  // The workbench's load sequence sends the stored or sample article once the editor has
  // it; a test's own article must come after that one, or the late one replaces it.
  await waitFor(() => inPreview(driver).execute('return renderCount() >= 1 && !isRendering()'),
    20000, "the workbench's first article");
}

// Posts a message to the preview from the main page, as the workbench does.
export function postToPreview(driver, message) {
  return driver.executeScript(
    'document.getElementById("rightFrame").contentWindow.postMessage(arguments[0], location.origin)', message);
}

// Renders `content` through onContentChange and waits until the preview has handled it.
export async function renderArticle(driver, content) {
  await inPreview(driver).execute('window.handledToken = null');
  await postToPreview(driver, { type: 'onContentChange', content });
  // Messages are handled in order: once the one after it has been seen, the render is done.
  const token = Math.random().toString(36).slice(2);
  await inPreview(driver).execute(`
    if (!window.tokenListener) {
      window.tokenListener = (event) => { if (event.data && event.data.type === 'renderDone') window.handledToken = event.data.token; };
      window.addEventListener('message', window.tokenListener);
    }`);
  await postToPreview(driver, { type: 'renderDone', token });
  await waitFor(() => inPreview(driver).execute('return window.handledToken === arguments[0]', token), 10000, 'the render');
  // Conversions run off the page's thread; the render is done once none is left.
  await waitFor(() => inPreview(driver).execute('return !renderQueue.busy()'), 10000, 'the conversion');
}

export function articleHtml(driver) {
  return inPreview(driver).execute('const a = document.getElementById("tavrin"); return a ? a.innerHTML : null');
}

export function headLayers(driver) {
  return inPreview(driver).execute(
    'return [...document.head.children].filter((e) => e.id).map((e) => ({ id: e.id, tag: e.tagName.toLowerCase(), href: e.getAttribute("href"), text: e.tagName === "STYLE" ? e.textContent : null }))');
}
