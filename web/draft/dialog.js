// The dialog "发布到公众号草稿箱": the draft's fields with their limits, the cover with a
// small picture of it, the comment switch, the pre-flight's findings that matter, and
// the publish with its progress line. Built once by the main window; opened by the
// tool button "发布", which is shown only while WeChat is the platform.

import { bridge, downloadImage, getCustomImageHosts, getWechatImageCdnPrefix } from '../utils.js';
import { WechatUploader, getWechatApiBase, quoteAnswer } from '../uploader.js';
import { wechatAccountKey } from '../wechat/api-base.js';
import { getArticleFile } from '../core/article-file.js';
import { fileUrlOfPath, getArticleFolder, localImagePath, localImageSourceOf } from '../core/local-image-address.js';
import { findMarkdownReferences } from '../preflight/references.js';
import { imageOrigin } from '../preflight/findings.js';
import { draftFields, draftFindings, fieldMeasures, fieldProblems } from './fields.js';
import { failurePrefix, failureText } from '../wechat/errors.js';
import { createWechatClient, defaultCallTimeoutMs } from '../wechat/client.js';
import { articleKey, openDraftStore } from './store.js';
import { publishDraft, shownAddress } from './publish.js';
import { bodyImageRule, coverRule, fitPicture, readPicture, sha256Hex } from './pictures.js';

export const consoleAddress = 'https://mp.weixin.qq.com/';
export const dialogId = 'modal-draft-publish';

// `source()` gives { content, preflight, preview, modalOptions }: the article's text,
// the last pre-flight result (or null), the preview frame's window and the options
// every modal opens with.
let source = null;
let running = false;
let callTimeoutMs = defaultCallTimeoutMs;

export function getDraftCallTimeoutMs() {
  return callTimeoutMs;
}

export function setDraftCallTimeoutMs(ms) {
  callTimeoutMs = ms;
}

const node = (tag, properties = {}, children = []) => {
  const element = Object.assign(document.createElement(tag), properties);
  element.append(...children);
  return element;
};

const element = (id) => document.getElementById(id);

export function buildDraftDialog(accessor) {
  source = accessor;
  const fieldRow = (key, label) => node('div', { className: 'draft-field' }, [
    node('span', { className: 'draft-label', textContent: label }),
    node('span', { className: 'draft-value', id: `draftField-${key}` }),
    node('span', { className: 'draft-count', id: `draftCount-${key}` }),
  ]);
  const comments = node('input', { type: 'checkbox', id: 'draftComments' });
  const confirm = node('button', { type: 'button', id: 'draftConfirmButton', className: 'modal__btn modal__btn-primary', textContent: '确认发布' });
  const cancel = node('button', { type: 'button', id: 'draftCancelButton', className: 'modal__btn', textContent: '取消' });
  cancel.setAttribute('data-micromodal-close', '');
  const openConsole = node('button', { type: 'button', id: 'draftConsoleButton', className: 'modal__btn', textContent: '打开公众号后台' });
  const dialog = node('div', { className: 'modal micromodal-slide', id: dialogId }, [
    node('div', { className: 'modal__overlay', tabIndex: -1 }, [
      node('div', { className: 'modal__container draft-dialog' }, [
        node('header', { className: 'draft-header' }, [node('h2', { className: 'draft-title', textContent: '发布到公众号草稿箱' })]),
        node('main', { className: 'draft-content' }, [
          fieldRow('title', '标题'),
          fieldRow('author', '作者'),
          fieldRow('digest', '摘要'),
          fieldRow('source', '原文链接'),
          node('div', { className: 'draft-field draft-cover-row' }, [
            node('span', { className: 'draft-label', textContent: '封面' }),
            node('span', { className: 'draft-cover' }, [
              node('img', { id: 'draftCoverImage', alt: '' }),
              node('span', { id: 'draftCoverAddress', className: 'draft-value' }),
            ]),
          ]),
          node('label', { className: 'draft-field draft-comments' }, [comments, node('span', { textContent: '打开评论' })]),
          node('ul', { id: 'draftProblems', className: 'draft-problems' }),
          node('ul', { id: 'draftFindings', className: 'draft-findings' }),
          node('div', { id: 'draftProgress', className: 'draft-progress' }),
          node('div', { id: 'draftResult', className: 'draft-result', hidden: true }, [
            node('span', { id: 'draftResultText' }), openConsole,
          ]),
        ]),
        node('footer', { className: 'modal__footer' }, [
          node('div'),
          node('div', { className: 'modal__footer-end' }, [confirm, cancel]),
        ]),
      ]),
    ]),
  ]);
  dialog.setAttribute('aria-hidden', 'true');
  dialog.querySelector('.modal__container').setAttribute('role', 'dialog');
  dialog.querySelector('.modal__container').setAttribute('aria-modal', 'true');
  dialog.querySelector('.modal__container').setAttribute('aria-label', '发布到公众号草稿箱');
  document.body.append(dialog);
  confirm.addEventListener('click', () => confirmPublish());
  openConsole.addEventListener('click', () => {
    bridge().openExternal(consoleAddress).catch((error) => console.error('打开链接失败', error));
  });
}

let shown = null;

// Fills the dialog from the article as it is now and opens it.
export function openDraftDialog() {
  if (running) {
    MicroModal.show(dialogId, source().modalOptions);
    return;
  }
  const { content, preflight } = source();
  const fields = draftFields(content);
  const problems = fieldProblems(fields);
  const findings = draftFindings(preflight);
  shown = { fields, content };
  const measures = fieldMeasures(fields);
  for (const [key, measure] of Object.entries(measures)) {
    element(`draftField-${key}`).textContent = fields[key] || '（无）';
    const count = element(`draftCount-${key}`);
    count.textContent = `${measure.used} / ${measure.limit} ${measure.unit}`;
    count.classList.toggle('draft-over', measure.used > measure.limit || (key === 'title' && measure.used === 0));
  }
  element('draftCoverAddress').textContent = fields.cover
    ? `${shownAddress(fields.cover)}${fields.coverFromHeader ? '' : '（文章的第一张图片）'}` : '（无）';
  showCover(fields.cover);
  element('draftProblems').replaceChildren(...problems.map((text) => node('li', { className: 'draft-error', textContent: text })));
  element('draftFindings').replaceChildren(...findings.map((finding) => node('li', {
    className: finding.level === 'error' ? 'draft-error' : 'draft-warning',
    textContent: `第 ${finding.line + 1} 行：${finding.message}`,
  })));
  const blocked = problems.length > 0 || findings.some((finding) => finding.level === 'error');
  element('draftConfirmButton').disabled = blocked;
  element('draftCancelButton').disabled = false;
  element('draftProgress').textContent = '';
  element('draftProgress').classList.remove('draft-error');
  element('draftResult').hidden = true;
  MicroModal.show(dialogId, source().modalOptions);
}

// The small picture: a local file as the preview reads it, a web picture through the
// host (the page itself may not fetch from the web), a data address as it is.
async function showCover(address) {
  const image = element('draftCoverImage');
  image.removeAttribute('src');
  image.hidden = !address;
  if (!address) return;
  try {
    const text = address.trim();
    let src;
    if (/^data:/i.test(text)) src = text;
    else if (/^(https?:)?\/\//i.test(text)) src = await downloadImage(text.startsWith('//') ? `https:${text}` : text);
    else src = localImageSourceOf(text);
    if (src && shown && shown.fields.cover === address) image.src = src;
  } catch (error) {
    console.warn('封面无法显示', error);
  }
}

// Where each image of the copy is written in the Markdown, {line, written} by the
// copy's address (copies carry local images as file addresses).
export function imagePlaces(markdown, folder) {
  const places = new Map();
  for (const reference of findMarkdownReferences(markdown)) {
    if (reference.kind !== 'image') continue;
    const written = reference.address.trim();
    const path = localImagePath(written, folder);
    for (const form of [written, path ? fileUrlOfPath(path) : null]) {
      if (form && !places.has(form)) places.set(form, { line: reference.line, written });
    }
  }
  return places;
}

function setProgress(text, failed = false) {
  const progress = element('draftProgress');
  progress.textContent = text;
  progress.classList.toggle('draft-error', failed);
}

export async function confirmPublish() {
  if (running || !shown) return;
  running = true;
  const { fields, content } = shown;
  element('draftConfirmButton').disabled = true;
  element('draftCancelButton').disabled = true;
  element('draftResult').hidden = true;
  let uploader = null;
  try {
    const hosts = await getCustomImageHosts();
    const host = hosts.find((record) => record.type === 'gzh') ?? hosts[0];
    if (!host || !host.appId || !host.appSecret) {
      setProgress(`${failurePrefix}请先在“设置 → 图床设置 → 公众号图床”中填写公众号的 AppID 和 AppSecret 并保存。`, true);
      return;
    }
    const base = getWechatApiBase();
    uploader = new WechatUploader(host);
    const api = createWechatClient({
      base, tokens: uploader, fetch: (url, options) => bridge().httpFetch(url, options), timeoutMs: callTimeoutMs,
    });
    const store = await openDraftStore((command, args) => bridge().invokeCommand(command, args), wechatAccountKey(host.appId, base));
    // Exactly what "复制" puts on the clipboard for WeChat.
    const html = await source().preview.getContentForGzh();
    const cdnPrefix = getWechatImageCdnPrefix();
    const places = imagePlaces(content, getArticleFolder());
    const result = await publishDraft({
      html, fields, comments: element('draftComments').checked, articleKey: articleKey(getArticleFile(), fields.title),
    }, {
      api,
      store,
      needsUpload: (address) => imageOrigin(address, cdnPrefix) !== 'wechat',
      placeOf: (address) => places.get(address.trim()) ?? null,
      readImage: readPicture,
      hash: sha256Hex,
      fitBodyImage: (image) => fitPicture(image, bodyImageRule),
      fitCover: (image) => fitPicture(image, coverRule),
    }, (step) => setProgress(step));
    setProgress('');
    const notes = [];
    if (result.replaced) notes.push('上次保存的草稿已不在草稿箱中（可能已发表或删除），这次新建了一篇草稿。');
    else if (result.updated) notes.push('已更新上次保存的草稿。');
    element('draftResultText').textContent = ['已保存到公众号草稿箱', ...notes].join(' ');
    element('draftResult').hidden = false;
  } catch (error) {
    const secrets = uploader ? uploader.secrets() : [];
    const text = failureText(error, (quoted) => quoteAnswer(quoted, secrets));
    console.error('发布失败', quoteAnswer(String(error && error.message), secrets));
    setProgress(text, true);
  } finally {
    running = false;
    element('draftConfirmButton').disabled = false;
    element('draftCancelButton').disabled = false;
  }
}
