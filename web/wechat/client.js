// The calls made to WeChat's API: the permanent image material (pasted pictures and
// covers), body images, and the draft box. Each goes through the token (its mend of a
// revoked token included), ends within `timeoutMs` whatever the server does, and fails
// with a WechatApiError for an answer that carries an error code. The token and the
// AppSecret never reach an error text. Addresses WeChat answers with are checked as any
// address from outside before anyone keeps them.

import { isPlainRecord } from '../utils.js';
import { markdownImageAddress } from '../core/upload-address.js';
import { isLoopbackHostName } from './api-base.js';
import { errorCodeOf, hasErrorCode, quoteAnswer, readAnswer } from './answer.js';
import { PublishError, WechatApiError } from './errors.js';

export const defaultCallTimeoutMs = 60000;

// Addresses no picture WeChat hosts has: this computer and the private networks.
export function isLocalAddressHost(hostname) {
  const name = String(hostname).toLowerCase().replace(/^\[|\]$/g, '');
  if (isLoopbackHostName(name) || name.endsWith('.localhost') || name.endsWith('.local')) return true;
  if (!name.includes('.') && !name.includes(':')) return true;
  const v4 = /^(\d+)\.(\d+)\.\d+\.\d+$/.exec(name);
  if (v4) {
    const [a, b] = [Number(v4[1]), Number(v4[2])];
    return a === 0 || a === 10 || a === 127 || (a === 169 && b === 254) || (a === 172 && b >= 16 && b <= 31)
      || (a === 192 && b === 168) || (a === 100 && b >= 64 && b <= 127);
  }
  return name === '::' || /^f[cd]/.test(name) || /^fe[89ab]/.test(name) || name.startsWith('::ffff:');
}

// An address WeChat answered with, as it may be written into an article or a draft.
export function checkedImageAddress(answer) {
  const address = markdownImageAddress(answer);
  if (isLocalAddressHost(new URL(address).hostname)) {
    throw new Error(`上传失败，图床返回的图片地址指向本机或内网：${address.slice(0, 200)}`);
  }
  return address;
}

// `tokens` is a WechatTokens (withAccessToken, secrets); `fetch` is the bridge's httpFetch.
export function createWechatClient({ base, tokens, fetch, timeoutMs = defaultCallTimeoutMs }) {
  const quote = (text) => quoteAnswer(text, tokens.secrets());

  const withTimeout = (promise) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(Object.assign(new PublishError(
      `公众号的服务器在 ${Math.round(timeoutMs / 1000)} 秒内没有回答，请检查网络后再试。`), { timedOut: true })), timeoutMs);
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
    if (hasErrorCode(result)) throw new WechatApiError(endpoint, errorCodeOf(result), quote(String(result.errmsg ?? '')));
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

  const imageAddress = (result) => {
    try {
      return checkedImageAddress(textField(result, 'url', '图片地址'));
    } catch (error) {
      throw new PublishError(quote(error.message));
    }
  };

  return {
    // Makes sure of a token before the first call, so the writer sees that step.
    async prepare() {
      await withTimeout(tokens.ensureAccessToken());
    },
    // A body image ({bytes, type, name}, JPEG or PNG under 1 MB); completes with its address.
    async uploadBodyImage(file) {
      return imageAddress(await upload('/cgi-bin/media/uploadimg', {}, file));
    },
    // A picture as permanent image material; completes with { mediaId, url }.
    async addImageMaterial(file) {
      const result = await upload('/cgi-bin/material/add_material', { type: 'image' }, file);
      return { mediaId: textField(result, 'media_id', '素材 ID'), url: imageAddress(result) };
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
    // The newest drafts of the box, without their content: [{ mediaId, title, thumbMediaId, updateTime }].
    async recentDrafts(count = 20) {
      const result = await postJson('/cgi-bin/draft/batchget', { offset: 0, count, no_content: 1 });
      const items = Array.isArray(result.item) ? result.item : [];
      return items.filter(isPlainRecord).map((item) => {
        const news = isPlainRecord(item.content) && Array.isArray(item.content.news_item) ? item.content.news_item[0] : null;
        return {
          mediaId: typeof item.media_id === 'string' ? item.media_id : '',
          title: isPlainRecord(news) && typeof news.title === 'string' ? news.title : '',
          thumbMediaId: isPlainRecord(news) && typeof news.thumb_media_id === 'string' ? news.thumb_media_id : '',
          updateTime: Number(item.update_time) || 0,
        };
      }).filter((item) => item.mediaId !== '');
    },
  };
}
