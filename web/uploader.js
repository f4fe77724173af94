// Uploading pasted or dropped images to the WeChat Official Account material library.
// The token, the answers and the API base are the WeChat client's (wechat/); this module
// keeps the names the editor and the pre-flight use.

import { getEnabledImageHost, isPlainRecord } from './utils.js';
import { WechatTokens } from './wechat/token.js';
import { checkedImageAddress } from './wechat/client.js';
import { hasErrorCode, quoteAnswer, readAnswer } from './wechat/answer.js';

export { defaultWechatApiBase, getWechatApiBase } from './wechat/api-base.js';
export { hasErrorCode, isRevokedTokenAnswer, quoteAnswer, quotedAnswerLimit, readAnswer, revokedTokenCodes } from './wechat/answer.js';
export { accessTokenCharacters, accessTokenLimit, isUsableToken, longestTokenLifetimeSeconds, tokenLifetimeMs } from './wechat/token.js';

export class WechatUploader extends WechatTokens {
  constructor(host) {
    super(host);
    this.uploadUrl = `${this.base}/cgi-bin/material/add_material`;
  }

  uploadImage(file) {
    return this.uploadMaterial('image', file);
  }

  async uploadMaterial(type, file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const answer = await this.withAccessToken(async (token) => {
      const query = `access_token=${encodeURIComponent(token)}&type=${encodeURIComponent(type)}`;
      return readAnswer(await this.fetch(`${this.uploadUrl}?${query}`, {
        method: 'POST',
        headers: { 'Content-Type': 'multipart/form-data' },
        body: { form: [{ name: 'media', value: { bytes, mime: file.type, fileName: file.name } }] },
        responseType: 'text',
      }));
    });
    const result = answer.value;
    if (hasErrorCode(result)) {
      throw new Error(`上传失败，错误码：${result.errcode}，错误信息：${quoteAnswer(result.errmsg, this.secrets())}`);
    }
    if (!isPlainRecord(result) || typeof result.url !== 'string' || result.url === '') {
      throw new Error(`上传失败，微信的回答中没有图片地址：${quoteAnswer(answer.text, this.secrets())}`);
    }
    try {
      return checkedImageAddress(result.url);
    } catch (error) {
      throw new Error(quoteAnswer(error.message, this.secrets()));
    }
  }
}

export class Uploader {
  // Completes with the image's address, or with nothing for an image host of a kind
  // this program cannot upload to.
  async uploadImage(file) {
    const host = await getEnabledImageHost();
    if (!host) throw new Error('未启用图床');
    if (host.type === 'gzh') return new WechatUploader(host).uploadImage(file);
    return undefined;
  }
}
