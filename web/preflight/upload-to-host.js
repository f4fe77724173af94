// "上传全部图片" on the platforms other than WeChat: the pictures that will not show there
// (local, embedded, on WeChat's host) go to the writer's web image host, four at a time,
// and their new addresses go into the Markdown in one edit, as on WeChat.

import { bridge, getWechatImageCdnPrefix } from '../utils.js';
import { decodeDataAddress, downloadPicture, readLocalPicture } from '../core/picture-source.js';
import { imageHostKind } from '../image-hosts/kinds.js';
import { imageOrigin } from './findings.js';
import { otherPlatformPictureFindings, uploadAll, webHostKinds } from '../image-hosts/other-platforms.js';
import { findMarkdownReferences } from './references.js';
import { readImageHostChoice } from '../image-hosts/choice.js';
import { showMessage } from '../core/message-box.js';
import { uploadToChosenHost } from '../image-hosts/upload.js';

async function readPicture(address, origin) {
  if (origin === 'embedded') return decodeDataAddress(address);
  if (origin === 'wechat') return downloadPicture(address.trim());
  return readLocalPicture(address.trim());
}

// `ui`: { editor, progress(text), running(on), cancelled() , replace(editor, uploaded) }.
export async function uploadAllToChosenHost(platform, ui) {
  const choice = readImageHostChoice();
  const host = imageHostKind(choice.kind);
  if (!webHostKinds.includes(choice.kind) || !host.isSetUp(choice)) {
    await showMessage('请先在“设置 → 图床设置 → 图片上传”中选择并设置 S3 兼容存储、GitHub 或自定义命令，再上传。文章没有改动。');
    return;
  }
  const cdnPrefix = getWechatImageCdnPrefix();
  const originOf = (address) => imageOrigin(address, cdnPrefix);
  const findings = otherPlatformPictureFindings(findMarkdownReferences(ui.editor.getValue()), originOf, platform);
  const addresses = [...new Set(findings.map((finding) => finding.address))];
  if (addresses.length === 0) {
    await showMessage('没有需要上传的图片。');
    return;
  }
  ui.running(true);
  let result;
  try {
    result = await uploadAll(addresses, async (address) => {
      const picture = await readPicture(address, originOf(address));
      return uploadToChosenHost(picture.bytes, picture.type, { bridge: bridge(), choice });
    }, {
      shouldStop: ui.cancelled,
      progress: (done, total) => ui.progress(`正在上传 ${done} / ${total}`),
    });
    ui.replace(ui.editor, result.uploaded);
  } finally {
    ui.running(false);
  }
  ui.progress(`${ui.cancelled() ? '已取消，' : ''}已上传 ${result.uploaded.size} / ${addresses.length}`);
  if (result.failures.length > 0) {
    const lines = result.failures.map(({ address, error }) => `${address}：${String(error.message ?? error).replace(/^Error: /, '')}`);
    await showMessage(`${result.failures.length} 张图片上传失败：\n${lines.join('\n')}`, '上传全部图片');
  }
}
