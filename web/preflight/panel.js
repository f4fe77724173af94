// The WeChat pre-flight check of the main window: a compact status of what the copy
// would paste (characters and bytes against WeChat's limits) and, on a click, the list
// of findings. It runs after the preview has rendered and the writer has paused, never
// on the keystroke path: a render may outpace it, it never holds one up.
// Uses the controller's `platform`, `content`, `isFootnotes` and `frameWindow` (main.js).

import { cancelUploadAllImages, uploadAllImages } from '../workbench/upload-all.js';
import { content, frameWindow, isFootnotes, platform } from '../main.js';
import { characterCount, findingTotal, htmlTextCharacterSteps, preflightFindingSteps, sizeLevel, statusText, utf8Length, utf8LengthSteps } from './findings.js';
import { eachInSlices, runStepsPaused } from './steps.js';
import { articleTitle, findFencedCodeBlocks, lineStarts, markdownReferenceSteps, positionAt } from './references.js';
import { getWechatImageCdnPrefix } from '../utils.js';

// The check waits for a pause in typing at least this long, and at least twice as long as
// the last check took, so a long article is not checked between two keystrokes; but no
// longer than the upper bound, so the status of a very large article does not lag behind
// it: the check runs in slices and lets keys through.
export const preflightDelayMs = 600;
export const preflightLongestDelayMs = 2000;
export let preflightLastCostMs = 0;
export let preflightTimer = null;
export let preflightRun = 0;
export let preflightResult = null;

export function preflightElement(id) {
  return document.getElementById(id);
}

// A new element with the given properties and children.
export function preflightNode(tag, properties = {}, children = []) {
  const node = Object.assign(document.createElement(tag), properties);
  node.append(...children);
  return node;
}

export function buildPreflightElements() {
  const status = preflightNode('div', {
    id: 'preflightStatus', className: 'preflight-status', title: '公众号预检：点击查看问题', hidden: true,
  });
  status.setAttribute('role', 'button');
  const close = preflightNode('button', { type: 'button', id: 'preflightClose', className: 'preflight-close', textContent: '×' });
  close.setAttribute('aria-label', '关闭');
  const upload = preflightNode('button', {
    type: 'button', id: 'uploadAllImagesButton', className: 'preflight-upload', textContent: '上传全部图片',
  });
  const cancel = preflightNode('button', {
    type: 'button', id: 'uploadAllCancelButton', className: 'preflight-cancel', textContent: '取消', hidden: true,
  });
  const panel = preflightNode('div', { id: 'preflightPanel', className: 'preflight-panel', hidden: true }, [
    preflightNode('div', { className: 'preflight-header' }, [preflightNode('span', { textContent: '公众号预检' }), close]),
    preflightNode('ul', { id: 'preflightFindings' }),
    preflightNode('div', { className: 'preflight-footer' }, [
      preflightNode('span', { id: 'uploadAllProgress' }),
      preflightNode('span', { className: 'preflight-actions' }, [cancel, upload]),
    ]),
  ]);

  document.body.append(status, panel);
  status.addEventListener('click', () => togglePreflightPanel());
  close.addEventListener('click', () => { panel.hidden = true; });
  upload.addEventListener('click', () => uploadAllImages());
  cancel.addEventListener('click', () => cancelUploadAllImages());
}

export function togglePreflightPanel() {
  const panel = preflightElement('preflightPanel');
  panel.hidden = !panel.hidden;
  if (!panel.hidden) showPreflightFindings();
}

// Called by the controller after each render request and style change.
export function schedulePreflightCheck() {
  clearTimeout(preflightTimer);
  if (platform !== 'gzh') {
    preflightRun++;
    preflightElement('preflightStatus').hidden = true;
    preflightElement('preflightPanel').hidden = true;
    return;
  }
  preflightTimer = setTimeout(() => {
    runPreflightCheck().catch((error) => console.error('公众号预检失败', error));
  }, Math.min(preflightLongestDelayMs, Math.max(preflightDelayMs, 2 * preflightLastCostMs)));
}

// The figures and findings for the article now in the preview. A newer request
// supersedes a run still waiting for the converter.
export async function runPreflightCheck() {
  const run = ++preflightRun;
  const preview = frameWindow('rightFrame');
  if (!preview || typeof preview.getContentForGzh !== 'function') return null;
  // The figures are those of the text shown: a text still being rendered is checked
  // once it is shown.
  const rendering = () => typeof preview.isRendering === 'function' && preview.isRendering();
  if (rendering()) {
    schedulePreflightCheck();
    return null;
  }
  const markdown = content;
  const started = performance.now();
  // In steps that let keys typed meanwhile through; the copy reuses the text.
  const html = await preview.getContentForGzh({ background: true });
  if (run !== preflightRun || platform !== 'gzh' || typeof html !== 'string' || html === '') return null;
  await preflightPause();
  if (run !== preflightRun || platform !== 'gzh') return null;
  if (rendering()) {
    schedulePreflightCheck();
    return null;
  }
  const result = await checkCopy(html, markdown, preview.document, preflightPause);
  if (run !== preflightRun || platform !== 'gzh') return null;
  preflightResult = result;
  preflightLastCostMs = performance.now() - started;
  showPreflightStatus();
  if (!preflightElement('preflightPanel').hidden) showPreflightFindings();
  return preflightResult;
}

// Lets keys typed meanwhile through between the steps of a check.
export function preflightPause() {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

// Copies longer than this are not parsed whole (one step that cannot be cut into slices):
// they are more than twice WeChat's limit, and are measured by a scan of their text.
export const preflightParsedCopyLimit = 2000000;

// `pause` is awaited between the steps; the copy's text is parsed as a paste would.
export async function checkCopy(html, markdown, previewDocument, pause = () => undefined, parsedCopyLimit = preflightParsedCopyLimit) {
  const copy = html.length <= parsedCopyLimit ? new DOMParser().parseFromString(html, 'text/html') : null;
  await pause();
  const figures = {
    characters: copy ? characterCount(copy.body.textContent) : await runStepsPaused(htmlTextCharacterSteps(html), pause),
    bytes: await runStepsPaused(utf8LengthSteps(html), pause),
  };
  const level = sizeLevel(figures);
  await pause();
  const heavyBlocks = level === 'ok' || !copy ? [] : await heavyBlocksOf(copy, previewDocument, markdown, pause);
  await pause();
  const findings = await runStepsPaused(preflightFindingSteps({
    references: await runStepsPaused(markdownReferenceSteps(markdown), pause),
    title: articleTitle(markdown),
    figures,
    heavyBlocks,
    cdnPrefix: getWechatImageCdnPrefix(),
    footnotes: isFootnotes,
  }), pause);
  return { markdown, figures, level, findings, findingCount: findingTotal(findings) };
}

// The copy's formulas and code blocks with their sizes and places in the Markdown. The
// copy keeps the preview's order, so the nth formula of the copy is the nth of the
// preview, whose TeX source finds its place; code blocks pair with the fences in order.
export async function heavyBlocksOf(copy, previewDocument, markdown, pause) {
  const starts = lineStarts(markdown);
  const blocks = [];
  const live = previewDocument.querySelectorAll('#tavrin .block-equation, #tavrin .inline-equation');
  let searchFrom = 0;
  const measureFormula = (formula, i) => {
    const container = live[i] ? live[i].querySelector('mjx-container') : null;
    const tex = container ? container.getAttribute('math') : null;
    let offset = tex ? markdown.indexOf(tex, searchFrom) : -1;
    if (offset === -1) offset = searchFrom;
    else searchFrom = offset + tex.length;
    blocks.push({ kind: 'formula', bytes: utf8Length(formula.outerHTML), characters: 0, ...positionAt(starts, offset) });
  };
  await runStepsPaused(eachInSlices(copy.querySelectorAll('.block-equation, .inline-equation'), measureFormula), pause);
  await pause();
  const fences = findFencedCodeBlocks(markdown);
  const measureCodeBlock = (pre, i) => blocks.push({
    kind: 'code',
    bytes: utf8Length(pre.outerHTML),
    characters: characterCount(pre.textContent),
    ...positionAt(starts, i < fences.length ? fences[i] : 0),
  });
  await runStepsPaused(eachInSlices(copy.querySelectorAll('pre'), measureCodeBlock), pause);
  return blocks;
}

export function showPreflightStatus() {
  const status = preflightElement('preflightStatus');
  const { figures, level, findingCount } = preflightResult;
  status.textContent = statusText(figures) + (findingCount > 0 ? ` · ${findingCount.toLocaleString('en-US')} 项提示` : '');
  status.dataset.level = level;
  status.hidden = false;
}

export function showPreflightFindings() {
  const list = preflightElement('preflightFindings');
  list.replaceChildren();
  const findings = preflightResult ? preflightResult.findings : [];
  if (findings.length === 0) {
    const item = document.createElement('li');
    item.className = 'preflight-none';
    item.textContent = preflightResult ? '没有发现问题' : '正在检查…';
    list.append(item);
    return;
  }
  for (const finding of findings) {
    const item = document.createElement('li');
    item.className = finding.kind === 'more' ? 'preflight-finding preflight-more' : 'preflight-finding';
    item.dataset.kind = finding.kind;
    const place = document.createElement('span');
    place.className = 'preflight-place';
    place.textContent = `第 ${finding.line + 1} 行`;
    const text = document.createElement('span');
    text.textContent = finding.message;
    item.append(place, text);
    item.addEventListener('click', () => moveEditorTo(finding.line, finding.ch));
    list.append(item);
  }
}

// Puts the editor's cursor at a place and scrolls the pane to show it. The editor is as
// tall as its text, so the pane's page scrolls, not the editor.
export function moveEditorTo(line, ch) {
  const pane = frameWindow('leftFrame');
  const editor = paneEditor();
  if (!editor) return;
  const place = { line, ch };
  editor.focus();
  editor.setCursor(place);
  const top = editor.charCoords(place, 'page').top;
  pane.scrollTo(0, Math.max(0, top - pane.innerHeight / 3));
}

// The editor pane's CodeMirror instance, which the library keeps on its wrapper element
// (the pane's own binding of it is not a property of its window).
export function paneEditor() {
  const pane = frameWindow('leftFrame');
  const wrapper = pane && pane.document ? pane.document.querySelector('.CodeMirror') : null;
  return wrapper && wrapper.CodeMirror ? wrapper.CodeMirror : null;
}

buildPreflightElements();
