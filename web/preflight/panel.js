// The WeChat pre-flight check of the main window: a compact status of what the copy
// would paste (characters and bytes against WeChat's limits) and, on a click, the list
// of findings. It runs after the preview has rendered and the writer has paused, never
// on the keystroke path: a render may outpace it, it never holds one up.
// The main window hands in, once, an accessor of what the check needs of it.

import { cancelUploadAllImages, uploadAllImages } from './upload-all.js';
import { imageOrigin, statusText, wechatLimits } from './findings.js';
import { findMarkdownReferences } from './references.js';
import { getWechatImageCdnPrefix } from '../utils.js';
import { otherPlatformPictureFindings } from '../image-hosts/other-platforms.js';
import { checkCopy, checkPastLimit } from './check.js';
import { copySizeFloorSteps } from './copy-floor.js';
import { runStepsPaused } from './steps.js';

// `workbench()` gives { content, platform, footnotes, preview, editorPane }: the article
// text, the chosen platform, whether links become footnotes, and the two pane windows.
let workbench = null;

export function setPreflightSource(accessor) {
  workbench = accessor;
}

// The check waits for a pause in typing at least this long, and at least twice as long as
// the last check took, so a long article is not checked between two keystrokes; but no
// longer than the upper bound, so the status of a very large article does not lag behind
// it: the check runs in slices and lets keys through.
export const preflightDelayMs = 600;
export const preflightLongestDelayMs = 2000;
let preflightLastCostMs = 0;
let preflightTimer = null;
let preflightRun = 0;
let preflightResult = null;

// The last check's result, or null before the first.
export function currentPreflightResult() {
  return preflightResult;
}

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
  upload.addEventListener('click', () => uploadAllImages(workbench().platform));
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
  if (workbench().platform !== 'gzh') {
    preflightRun++;
    showPictureCheck(workbench().platform);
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
  const preview = workbench().preview;
  if (!preview || ['getContentForGzh', 'isRendering', 'renderCount'].some((name) => typeof preview[name] !== 'function')) {
    return null;
  }
  const article = preview.document.getElementById('tavrin');
  if (!article) return null;
  const markdown = workbench().content;
  const footnotes = workbench().footnotes;
  const current = () => run === preflightRun && workbench().platform === 'gzh';
  // The figures are those of the text shown: a text still being rendered is checked
  // once it is shown.
  const recheckLater = () => {
    schedulePreflightCheck();
    return null;
  };
  if (preview.isRendering()) return recheckLater();
  const started = performance.now();
  const renders = preview.renderCount();
  // An article whose copy is past WeChat's byte limit already by a lower bound of its
  // size is not converted: the conversion of so large an article has steps far longer
  // than a key may wait, and would only tell what the bound tells.
  const floor = await runStepsPaused(copySizeFloorSteps(article), preflightPause);
  if (!current()) return null;
  if (preview.isRendering() || preview.renderCount() !== renders) return recheckLater();
  let result;
  if (floor.bytes > wechatLimits.bytes) {
    result = await checkPastLimit(floor, markdown, preview.document, preflightPause, footnotes);
  } else {
    // In steps that let keys typed meanwhile through; the copy reuses the text.
    const html = await preview.getContentForGzh({ background: true });
    if (!current() || typeof html !== 'string' || html === '') return null;
    await preflightPause();
    if (!current()) return null;
    if (preview.isRendering()) return recheckLater();
    result = await checkCopy(html, markdown, preview.document, preflightPause, undefined, footnotes);
  }
  if (!current()) return null;
  preflightResult = result;
  preflightLastCostMs = performance.now() - started;
  showPreflightStatus();
  if (!preflightElement('preflightPanel').hidden) showPreflightFindings();
  return preflightResult;
}

// On the other platforms only the pictures are checked: those that will not show there.
function showPictureCheck(platform) {
  const cdnPrefix = getWechatImageCdnPrefix();
  const findings = otherPlatformPictureFindings(findMarkdownReferences(workbench().content),
    (address) => imageOrigin(address, cdnPrefix), platform);
  preflightResult = { markdown: workbench().content, figures: null, level: 'ok', findings, findingCount: findings.length };
  const status = preflightElement('preflightStatus');
  status.textContent = `${findings.length} 项图片提示`;
  status.dataset.level = 'ok';
  status.hidden = findings.length === 0;
  if (findings.length === 0) preflightElement('preflightPanel').hidden = true;
  else if (!preflightElement('preflightPanel').hidden) showPreflightFindings();
}

// Lets keys typed meanwhile through between the steps of a check.
export function preflightPause() {
  return new Promise((resolve) => setTimeout(resolve, 0));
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

// Puts the editor's cursor at a place and shows it, through the editor page's own function.
export function moveEditorTo(line, ch) {
  const pane = workbench().editorPane;
  if (pane && typeof pane.moveCursorTo === 'function') pane.moveCursorTo(line, ch);
}

// The editor pane's CodeMirror instance, as the editor page offers it.
export function paneEditor() {
  const pane = workbench().editorPane;
  return pane && pane.editor ? pane.editor : null;
}
