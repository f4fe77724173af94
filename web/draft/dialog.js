// The dialog "发布到公众号草稿箱": the draft's fields with their limits, the cover with a
// small picture of it, the comment switch, the pre-flight's findings that matter, and
// the publish with its progress line. Built once by the main window; opened by the
// tool button "发布", which is shown only while WeChat is the platform.

import { bridge, getCustomImageHosts, getWechatImageCdnPrefix } from '../utils.js';
import { downloadPicture } from '../core/picture-source.js';
import { WechatUploader, getWechatApiBase, quoteAnswer } from '../uploader.js';
import { wechatAccountKey } from '../wechat/api-base.js';
import { getArticleFile } from '../core/article-file.js';
import { fileUrlOfPath, getArticleFolder, localImagePath, localImageSourceOf } from '../core/local-image-address.js';
import { findMarkdownReferences } from '../preflight/references.js';
import { imageOrigin } from '../preflight/findings.js';
import { draftFields, draftFindings, fieldMeasures, fieldProblems } from './fields.js';
import { failurePrefix, failureText } from '../wechat/errors.js';
import { createWechatClient, defaultCallTimeoutMs } from '../wechat/client.js';
import { articleKey, draftNoteText, openDraftStore } from './store.js';
import { unsavedArticleIdentity } from '../core/article-identity.js';
import { PublishCancelled, publishDraft, shownAddress } from './publish.js';
import { hidesContent, pictureMarkTexts, pictureMarks, pictureOrigin } from './picture-list.js';
import { bodyImageRule, coverRule, fitPicture, readPicture, sha256Hex } from './pictures.js';

export const consoleAddress = 'https://mp.weixin.qq.com/';
export const dialogId = 'modal-draft-publish';

// `source()` gives { content, preflight, preview, modalOptions }: the article's text,
// the last pre-flight result (or null), the preview frame's window and the options
// every modal opens with.
let source = null;
let running = false;
// "取消" pressed during a publish: it stops before its next step.
let cancelRequested = false;

export const cancelledText = '已取消发布：已上传的图片已记下，下次发布不再上传。';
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
          node('div', { id: 'draftTarget', className: 'draft-target', hidden: true }, [
            node('span', { id: 'draftTargetText' }),
            node('label', { className: 'draft-as-new' }, [
              node('input', { type: 'checkbox', id: 'draftAsNew' }), node('span', { textContent: '另存为新草稿' }),
            ]),
          ]),
          node('div', { className: 'draft-label draft-pictures-label', textContent: '将上传的图片' }),
          node('ul', { id: 'draftPictures', className: 'draft-pictures' }),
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
  cancel.addEventListener('click', () => {
    if (running) cancelRequested = true;
  });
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
  showPictures(shown);
  showDraftTarget(shown);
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
    else if (/^(https?:)?\/\//i.test(text)) {
      const picture = await downloadPicture(text);
      src = URL.createObjectURL(new Blob([picture.bytes], { type: picture.type }));
      thumbnailAddresses.push(src);
    }
    else src = localImageSourceOf(text);
    if (src && shown && shown.fields.cover === address) image.src = src;
  } catch (error) {
    console.warn('封面无法显示', error);
  }
}

// The key the article's draft is kept by.
function currentArticleKey() {
  return articleKey(getArticleFile(), unsavedArticleIdentity());
}

// The WeChat record, the API base and the store of what publishing keeps for it; null
// while the AppID or AppSecret is missing.
async function publishingAccount() {
  const hosts = await getCustomImageHosts();
  const host = hosts.find((record) => record.type === 'gzh') ?? hosts[0];
  if (!host || !host.appId || !host.appSecret) return null;
  const base = getWechatApiBase();
  const store = await openDraftStore((command, args) => bridge().invokeCommand(command, args), wechatAccountKey(host.appId, base));
  return { host, base, store };
}

// Names the draft a publish will replace, if the article made one, with the choice to
// keep it and make a new one instead.
async function showDraftTarget(current) {
  const target = element('draftTarget');
  target.hidden = true;
  element('draftAsNew').checked = false;
  try {
    const account = await publishingAccount();
    const note = account ? await account.store.draftNote(currentArticleKey()) : null;
    if (!note || shown !== current) return;
    element('draftTargetText').textContent = `将替换上次保存的草稿${draftNoteText(note)}`;
    target.hidden = false;
  } catch (error) {
    console.warn('无法查到上次保存的草稿', error);
  }
}

// The object addresses of the thumbnails shown, let go when the list is made again.
let thumbnailAddresses = [];

// A small picture of `address` (as the copy or the article writes it) into `image`:
// files as the preview reads them, data pictures as they are, web pictures downloaded
// by the host from the public internet only.
async function showThumbnail(image, address) {
  const text = address.trim();
  if (/^data:image\//i.test(text)) {
    image.src = text;
  } else if (/^(https?:)?\/\//i.test(text)) {
    const picture = await downloadPicture(text);
    const url = URL.createObjectURL(new Blob([picture.bytes], { type: picture.type }));
    thumbnailAddresses.push(url);
    image.src = url;
  } else {
    const src = localImageSourceOf(text);
    if (src) image.src = src;
  }
}

// Whether an image of the copy is out of sight: hidden itself or by what holds it.
function isHiddenInCopy(img) {
  for (let element = img; element && element.tagName !== 'BODY'; element = element.parentElement) {
    const attributes = { hidden: element.hasAttribute('hidden') };
    if (element === img) Object.assign(attributes, { width: img.getAttribute('width'), height: img.getAttribute('height') });
    if (hidesContent(element.getAttribute('style'), attributes)) return true;
  }
  return false;
}

// Lists every picture the publish will upload (those of the WeChat copy not on WeChat's
// image host, and the cover), each with a small picture, where the article names it and
// what to look at twice.
async function showPictures(current) {
  const list = element('draftPictures');
  for (const url of thumbnailAddresses) URL.revokeObjectURL(url);
  thumbnailAddresses = [];
  list.replaceChildren(node('li', { className: 'draft-pictures-waiting', textContent: '正在列出图片…' }));
  let html;
  try {
    html = await source().preview.getContentForGzh();
  } catch (error) {
    if (shown === current) list.replaceChildren(node('li', { className: 'draft-error', textContent: `无法列出图片：${String(error?.message ?? error)}` }));
    return;
  }
  if (shown !== current) return;
  const cdnPrefix = getWechatImageCdnPrefix();
  const folder = getArticleFolder();
  const places = imagePlaces(current.content, folder);
  const pictures = new Map();
  for (const img of new DOMParser().parseFromString(html, 'text/html').querySelectorAll('img[src]')) {
    const address = img.getAttribute('src');
    if (imageOrigin(address, cdnPrefix) === 'wechat') continue;
    // Hidden only when every use of it is.
    const hidden = isHiddenInCopy(img) && (pictures.get(address)?.hidden ?? true);
    pictures.set(address, { hidden, cover: false });
  }
  // The cover is one of the article's pictures unless the header names another.
  const { cover } = current.fields;
  const writtenOf = (address) => places.get(address.trim())?.written ?? address.trim();
  const coverAmong = cover ? [...pictures.keys()].find((address) => writtenOf(address) === cover.trim()) : undefined;
  if (coverAmong) pictures.get(coverAmong).cover = true;
  else if (cover && imageOrigin(cover, cdnPrefix) !== 'wechat') pictures.set(cover, { hidden: false, cover: true });
  const items = [...pictures].map(([address, { hidden, cover: isCover }]) => {
    const place = places.get(address.trim());
    const line = place ? `第 ${place.line + 1} 行` : '';
    const where = isCover ? (line ? `${line}，封面` : '封面') : line || '文章中';
    const marks = pictureMarks(pictureOrigin(place ? place.written : address, folder), folder, hidden);
    const thumbnail = node('img', { className: 'draft-thumb', alt: '' });
    showThumbnail(thumbnail, address).catch(() => thumbnail.classList.add('draft-thumb-missing'));
    return node('li', { className: 'draft-picture' }, [
      thumbnail,
      node('span', { className: 'draft-picture-where', textContent: where }),
      node('span', { className: 'draft-picture-address', textContent: shownAddress(place ? place.written : address) }),
      ...marks.map((mark) => node('span', { className: `draft-mark draft-mark-${mark}`, textContent: pictureMarkTexts[mark] })),
    ]);
  });
  list.replaceChildren(...(items.length > 0 ? items : [node('li', { textContent: '（没有要上传的图片）' })]));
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
  element('draftResult').hidden = true;
  let uploader = null;
  cancelRequested = false;
  try {
    const account = await publishingAccount();
    if (!account) {
      setProgress(`${failurePrefix}请先在“设置 → 图床设置 → 公众号图床”中填写公众号的 AppID 和 AppSecret 并保存。`, true);
      return;
    }
    const { host, base, store } = account;
    uploader = new WechatUploader(host);
    const api = createWechatClient({
      base, tokens: uploader, fetch: (url, options) => bridge().httpFetch(url, options), timeoutMs: callTimeoutMs,
    });
    const key = currentArticleKey();
    if (element('draftAsNew').checked) {
      await store.forgetDraftId(key);
      element('draftAsNew').checked = false;
      element('draftTarget').hidden = true;
    }
    // Exactly what "复制" puts on the clipboard for WeChat.
    const html = await source().preview.getContentForGzh();
    const cdnPrefix = getWechatImageCdnPrefix();
    const places = imagePlaces(content, getArticleFolder());
    const result = await publishDraft({
      html, fields, comments: element('draftComments').checked, articleKey: key,
    }, {
      api,
      store,
      needsUpload: (address) => imageOrigin(address, cdnPrefix) !== 'wechat',
      placeOf: (address) => places.get(address.trim()) ?? null,
      // A web picture gets the time of one call.
      readImage: (address) => readPicture(address, { timeoutSeconds: Math.ceil(callTimeoutMs / 1000) }),
      cancelled: () => cancelRequested,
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
    // Asked to stop, the publish ends as cancelled even when the step under way failed.
    if (error instanceof PublishCancelled || cancelRequested) {
      setProgress(cancelledText);
      return;
    }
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
