// Shared steps of the preview's whole-program tests: the preview frame is driven the
// way the main page drives it, by posted messages from the main page.
import { frame, waitFor } from './harness/index.mjs';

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
