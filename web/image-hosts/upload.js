// One picture to the chosen host: named by its SHA-256, looked up first in what the host
// already holds, uploaded only when it is not there, the answer checked before it goes
// into the Markdown. A failure says "上传失败：" and the host's own message, and changes
// nothing; no secret is in it (the hosts never hold one in a message).

import { imageHostKind } from './kinds.js';
import { openHostedImages } from './uploaded-store.js';
import { pictureOf } from './picture.js';
import { readImageHostChoice } from './choice.js';

// An address for Markdown: http(s) only, nothing Markdown or HTML would read as syntax.
export function checkedAddress(address) {
  const text = String(address ?? '');
  if (!/^https?:\/\/[^\s()<>"'`\\]+$/i.test(text) || text.length > 2048) {
    throw new Error(`图床返回的不是可用的图片地址：${JSON.stringify(text.slice(0, 200))}`);
  }
  return text;
}

export function uploadFailure(error) {
  const text = String(error && error.message !== undefined ? error.message : error).replace(/^Error: /, '');
  return new Error(text.startsWith('上传失败：') ? text : `上传失败：${text}`);
}

// Uploads `bytes` of media type `type` to the host `choice` names (read from the
// settings when not given). Completes with the address to link.
export async function uploadToChosenHost(bytes, type, { bridge, choice = readImageHostChoice() }) {
  const host = imageHostKind(choice.kind);
  try {
    if (!host.upload) throw new Error(`${host.label}不能在这里使用`);
    if (!host.isSetUp(choice)) throw new Error(`请先在“设置 → 图床设置 → 图片上传”中填写${host.label.replace(/^上传到 ?/, '')}的设置`);
    const picture = await pictureOf(bytes, type);
    if (host.cachesUploads === false) return await host.upload(picture, choice, { bridge });
    const store = await openHostedImages((command, args) => bridge.invokeCommand(command, args));
    const account = host.account(choice);
    const known = await store.address(host.kind, account, picture.hash);
    if (known) return known;
    const address = checkedAddress(await host.upload(picture, choice, { bridge }));
    await store.keep(host.kind, account, picture.hash, address);
    return address;
  } catch (error) {
    throw uploadFailure(error);
  }
}
