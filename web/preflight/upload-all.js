// "上传全部图片": uploads every image of the article that is not on WeChat's image CDN
// through the image host's uploader, and puts the WeChat addresses into the Markdown in
// one edit that a single undo takes back. An address used several times is uploaded
// once; a failed image is reported with its place and reason and the others go on.
// "取消" stops after the upload under way; what was uploaded is still put in, as one edit.
// Uses the editor pane's editor (panel.js) and the uploader.

import { getEnabledImageHost, getFileExtension, getWechatImageCdnPrefix, imgType } from '../utils.js';
import { imageOrigin } from './findings.js';
import { decodeDataAddress, downloadPicture, readLocalPicture } from '../core/picture-source.js';
import { checkDecodable, sniffImageType } from '../core/picture-decode.js';
import { paneEditor } from './panel.js';
import { showMessage } from '../core/message-box.js';
import { findMarkdownReferences } from './references.js';
import { Uploader } from '../uploader.js';
import { uploadAllToChosenHost } from './upload-to-host.js';

let uploadAllRunning = false;
let uploadAllCancelled = false;

export const uploadExtensions = { 'image/png': 'png', 'image/jpeg': 'jpg', 'image/gif': 'gif', 'image/bmp': 'bmp', 'video/mp4': 'mp4' };

export function setUploadProgress(text) {
  document.getElementById('uploadAllProgress').textContent = text;
}

// A file name for the upload: the address's last path segment, with an extension that
// matches the media type when it has none.
export function uploadFileName(address, type) {
  let name = '';
  try {
    const path = new URL(address, 'file:///').pathname;
    name = decodeURIComponent(path.slice(path.lastIndexOf('/') + 1));
  } catch {
    name = '';
  }
  if (!name || name.length > 100) name = 'image';
  const extension = uploadExtensions[type];
  if (extension && getFileExtension(name) === '') name = `${name}.${extension}`;
  return name;
}

export function fileOf(bytes, address, type) {
  if (!imgType.includes(type)) throw new Error(`微信不接受这种图片格式：${type || '未知'}`);
  return new File([bytes], uploadFileName(address, type), { type });
}

// The image behind an address, as a file to upload.
export async function readImageForUpload(address) {
  const origin = imageOrigin(address, getWechatImageCdnPrefix());
  const text = address.trim();
  let picture;
  if (origin === 'foreign') {
    picture = await downloadPicture(text);
  } else if (origin === 'embedded') {
    if (/^blob:/i.test(text)) throw new Error('blob: 图片无法读取');
    picture = decodeDataAddress(address);
  } else {
    picture = await readLocalPicture(text);
  }
  // The type the bytes show, not the one a server or a data address claims; and only
  // what decodes as a picture is sent.
  const type = sniffImageType(picture.bytes) ?? picture.type;
  const file = fileOf(picture.bytes, origin === 'embedded' ? 'image' : text, type);
  await checkDecodable({ bytes: picture.bytes, type });
  return file;
}

export function failureReason(error) {
  const text = String(error && error.message !== undefined ? error.message : error);
  return text.replace(/^Error: /, '');
}

// `platform`: the platform chosen; on the others than WeChat pictures go to the writer's own host.
export async function uploadAllImages(platform = 'gzh') {
  if (uploadAllRunning) return;
  const editor = paneEditor();
  if (!editor) return;
  if (platform !== 'gzh') {
    uploadAllRunning = true;
    uploadAllCancelled = false;
    try {
      await uploadAllToChosenHost(platform, {
        editor, progress: setUploadProgress, running: showUploadAllRunning,
        cancelled: () => uploadAllCancelled, replace: replaceImageAddresses,
      });
    } finally {
      uploadAllRunning = false;
    }
    return;
  }
  const host = await getEnabledImageHost().catch(() => null);
  if (!host) {
    await showMessage('未启用图床，文章没有改动。请在“设置 → 图床设置 → 公众号图床”中打开开关，填写 AppID 和 AppSecret 后保存，再上传。');
    return;
  }
  const cdnPrefix = getWechatImageCdnPrefix();
  const pending = new Map();
  for (const reference of findMarkdownReferences(editor.getValue())) {
    if (reference.kind !== 'image' || imageOrigin(reference.address, cdnPrefix) === 'wechat') continue;
    if (!pending.has(reference.address)) pending.set(reference.address, reference);
  }
  if (pending.size === 0) {
    await showMessage('没有需要上传的图片：文章的图片都已在微信图床上。');
    return;
  }

  uploadAllRunning = true;
  uploadAllCancelled = false;
  showUploadAllRunning(true);
  const uploaded = new Map();
  const failures = [];
  try {
    let done = 0;
    for (const [address, reference] of pending) {
      if (uploadAllCancelled) break;
      setUploadProgress(`正在上传 ${done + 1} / ${pending.size}`);
      try {
        const url = await new Uploader().uploadImage(await readImageForUpload(address));
        if (!url) throw new Error('图床没有返回地址');
        uploaded.set(address, url);
      } catch (error) {
        failures.push({ reference, reason: failureReason(error) });
      }
      done++;
    }
    replaceImageAddresses(editor, uploaded);
  } finally {
    uploadAllRunning = false;
    showUploadAllRunning(false);
  }
  setUploadProgress(`${uploadAllCancelled ? '已取消，' : ''}已上传 ${uploaded.size} / ${pending.size}`);
  if (failures.length > 0) {
    const lines = failures.map(({ reference, reason }) => `第 ${reference.line + 1} 行 ${reference.address}：${reason}`);
    await showMessage(`${failures.length} 张图片上传失败：\n${lines.join('\n')}`, '上传全部图片');
  }
}

// Asks the run to stop once the upload under way has finished.
export function cancelUploadAllImages() {
  if (!uploadAllRunning) return;
  uploadAllCancelled = true;
  document.getElementById('uploadAllCancelButton').disabled = true;
  setUploadProgress('正在取消：等待当前图片上传完成…');
}

export function showUploadAllRunning(running) {
  const cancel = document.getElementById('uploadAllCancelButton');
  cancel.hidden = !running;
  cancel.disabled = false;
  document.getElementById('uploadAllImagesButton').disabled = running;
}

// Replaces the uploaded addresses in the text as it is now (the writer may have typed
// meanwhile), in one editor operation, so one undo step takes the whole edit back.
export function replaceImageAddresses(editor, uploaded) {
  if (uploaded.size === 0) return;
  const targets = findMarkdownReferences(editor.getValue())
    .filter((reference) => reference.kind === 'image' && uploaded.has(reference.address))
    .sort((a, b) => b.start - a.start)
    // Reference-style images share their definition's address.
    .filter((reference, i, all) => i === 0 || all[i - 1].start !== reference.start);
  editor.operation(() => {
    for (const reference of targets) {
      editor.replaceRange(uploaded.get(reference.address), editor.posFromIndex(reference.start),
        editor.posFromIndex(reference.end), '+uploadAll');
    }
  });
}
