// The calls a publish makes to WeChat's API: body images, the cover as permanent
// material, and the draft itself. Each goes through the uploader's token (its mend of a
// revoked token included), ends within `timeoutMs` whatever the server does, and fails
// with a WechatApiError for an answer that carries an error code. The token and the
// AppSecret never reach an error text.

import { hasErrorCode, quoteAnswer, readAnswer } from '../uploader.js';
import { isPlainRecord } from '../utils.js';
import { PublishError, WechatApiError } from './errors.js';

export const defaultCallTimeoutMs = 60000;

// `tokens` is a WechatUploader (withAccessToken, secrets); `fetch` is the bridge's httpFetch.
export function createDraftApi({ base, tokens, fetch, timeoutMs = defaultCallTimeoutMs }) {
  const quote = (text) => quoteAnswer(text, tokens.secrets());

  const withTimeout = (promise) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new PublishError(
      `公众号的服务器在 ${Math.round(timeoutMs / 1000)} 秒内没有回答，请检查网络后再试。`)), timeoutMs);
    promise.then((value) => { clearTimeout(timer); resolve(value); },
      (error) => { clearTimeout(timer); reject(error); });
  });

  // One call with the token in its query; completes with the answer's record.
  async function call(endpoint, query, options) {
    // The token's own request, when one is needed, counts within the same time.
    const answer = await withTimeout(tokens.withAccessToken(async (token) => {
      const parameters = new URLSearchParams({ access_token: token, ...query });
      return readAnswer(await fetch(`${base}${endpoint}?${parameters}`, { ...options, responseType: 'text' }));
    }));
    const result = answer.value;
    if (hasErrorCode(result)) throw new WechatApiError(endpoint, Number(result.errcode), quote(String(result.errmsg ?? '')));
    if (!isPlainRecord(result)) throw new PublishError(`公众号的回答无法读懂：${quote(answer.text)}`);
    return result;
  }

  const upload = (endpoint, query, file) => call(endpoint, query, {
    method: 'POST',
    headers: { 'Content-Type': 'multipart/form-data' },
    body: { form: [{ name: 'media', value: { bytes: file.bytes, mime: file.type, fileName: file.name } }] },
  });

  const postJson = (endpoint, value) => call(endpoint, {}, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json; charset=utf-8' },
    body: { text: JSON.stringify(value) },
  });

  const textField = (result, key, what) => {
    const value = result[key];
    if (typeof value !== 'string' || value === '' || value.length > 2048) {
      throw new PublishError(`公众号的回答中没有${what}：${quote(JSON.stringify(result))}`);
    }
    return value;
  };

  return {
    // Makes sure of a token before the first call, so the writer sees that step.
    async prepare() {
      await withTimeout(tokens.ensureAccessToken());
    },
    // A body image ({bytes, type, name}, JPEG or PNG under 1 MB); completes with its address.
    async uploadBodyImage(file) {
      return textField(await upload('/cgi-bin/media/uploadimg', {}, file), 'url', '图片地址');
    },
    // The cover as permanent image material; completes with its media_id.
    async addCover(file) {
      return textField(await upload('/cgi-bin/material/add_material', { type: 'image' }, file), 'media_id', '素材 ID');
    },
    async addDraft(article) {
      return textField(await postJson('/cgi-bin/draft/add', { articles: [article] }), 'media_id', '草稿 ID');
    },
    async updateDraft(mediaId, article) {
      await postJson('/cgi-bin/draft/update', { media_id: mediaId, index: 0, articles: article });
    },
  };
}
