// Uploading pasted or dropped images to the WeChat Official Account material library.
// The account's AppSecret and access token leave the credential store only for the
// request that needs them: they are never logged, stored in local storage or quoted
// in an error text.

import { bridge, getCustomImageHosts, getEnabledImageHost, isPlainRecord, saveCustomImageHosts } from './utils.js';
import { markdownImageAddress } from './core/upload-address.js';
import { STORED_KEYS } from './core/stored-keys.js';

// WeChat's API host. Kept as a local-storage setting, not shown in the settings page,
// so that a user behind a proxy (or a test with its own server) can point it elsewhere.
export const defaultWechatApiBase = 'https://api.weixin.qq.com';

export function getWechatApiBase() {
  const stored = localStorage.getItem(STORED_KEYS.wechatApiBase);
  return (stored ? stored : defaultWechatApiBase).replace(/\/+$/, '');
}

// Quoted answers are cut to this many characters: a message box is no place for a
// whole error page.
export const quotedAnswerLimit = 500;

// The text of a server's answer as an error message may quote it: secrets replaced,
// and cut short.
export function quoteAnswer(text, secrets) {
  let quoted = String(text);
  for (const secret of secrets) {
    if (typeof secret === 'string' && secret !== '') quoted = quoted.split(secret).join('***');
  }
  return quoted.length > quotedAnswerLimit ? `${quoted.slice(0, quotedAnswerLimit)}…` : quoted;
}

// An answer read as text: the parsed JSON value and the text to quote (the JSON text of
// a JSON answer, the body as received otherwise).
export function readAnswer(response) {
  const body = typeof response.data === 'string' ? response.data : JSON.stringify(response.data);
  try {
    const value = JSON.parse(body);
    return { value, text: JSON.stringify(value) };
  } catch {
    return { value: undefined, text: body };
  }
}

// WeChat's tokens are a few hundred printable characters. A longer or stranger one is
// refused before it is stored: every later upload would carry it in its address.
export const accessTokenLimit = 2048;
export const accessTokenCharacters = /^[\x21-\x7e]+$/;

// The lifetime WeChat gives a token (7,200 s), bounded so that a strange answer can
// neither make the token live for ever nor make the expiry a useless number.
export const longestTokenLifetimeSeconds = 24 * 3600;

export function isUsableToken(token) {
  return typeof token === 'string' && token.length <= accessTokenLimit && accessTokenCharacters.test(token);
}

export function tokenLifetimeMs(expiresIn) {
  const seconds = Number(expiresIn);
  if (!Number.isFinite(seconds) || seconds <= 0) return 0;
  return Math.min(seconds, longestTokenLifetimeSeconds) * 1000;
}

export function hasErrorCode(answer) {
  return isPlainRecord(answer) && answer.errcode !== undefined && answer.errcode !== null && Number(answer.errcode) !== 0;
}

// Answers that mean the token no longer holds: another tool sharing the AppID fetched a
// new one (which ends the old one), or it expired early. The stored expiry cannot know.
export const revokedTokenCodes = Object.freeze([40001, 40014, 42001]);

export function isRevokedTokenAnswer(answer) {
  return hasErrorCode(answer) && revokedTokenCodes.includes(Number(answer.errcode));
}

export class WechatUploader {
  constructor(host) {
    this.host = { ...host };
    const base = getWechatApiBase();
    this.tokenUrl = `${base}/cgi-bin/token`;
    this.uploadUrl = `${base}/cgi-bin/material/add_material`;
  }

  secrets() {
    return [this.host.appSecret, this.host.accessToken, ...(this.droppedTokens ?? [])];
  }

  uploadImage(file) {
    return this.uploadMaterial('image', file);
  }

  // Completes with WeChat's whole token answer.
  async fetchAccessToken() {
    const query = `grant_type=client_credential&appid=${encodeURIComponent(this.host.appId ?? '')}`
      + `&secret=${encodeURIComponent(this.host.appSecret ?? '')}`;
    const response = await bridge().httpFetch(`${this.tokenUrl}?${query}`, { method: 'GET', responseType: 'text' });
    const answer = readAnswer(response);
    const token = answer.value;
    if (isPlainRecord(token) && typeof token.access_token === 'string' && token.access_token !== '') {
      const { length } = token.access_token;
      if (length > accessTokenLimit) {
        throw new Error(`获取 Access Token 失败：微信返回的 Access Token 长 ${length} 个字符，超过 ${accessTokenLimit} 个字符的上限，没有保存`);
      }
      if (!isUsableToken(token.access_token)) {
        throw new Error('获取 Access Token 失败：微信返回的 Access Token 含有空白、控制字符或非 ASCII 字符，没有保存');
      }
      return token;
    }
    if (hasErrorCode(token)) {
      // The code and message travel with the error for callers that explain them.
      throw Object.assign(new Error(`获取 Access Token 失败，错误码：${token.errcode}，${quoteAnswer(token.errmsg, this.secrets())}`),
        { errcode: Number(token.errcode), errmsg: quoteAnswer(token.errmsg, this.secrets()) });
    }
    throw new Error(`获取 Access Token 失败: ${quoteAnswer(answer.text, this.secrets())}`);
  }

  // A stored token serves until the last millisecond of its lifetime. A new one is
  // stored with the WeChat record, which is always the first of the list.
  async ensureAccessToken() {
    const now = Date.now();
    // A token stored before tokens were checked is asked for again, not sent.
    if (this.host.accessToken && isUsableToken(this.host.accessToken) && Number(this.host.expireTime) > now) return;
    const answer = await this.fetchAccessToken();
    this.host.accessToken = answer.access_token;
    this.host.expireTime = Date.now() + tokenLifetimeMs(answer.expires_in);
    const hosts = await getCustomImageHosts();
    hosts[0] = this.host;
    await saveCustomImageHosts(hosts);
  }

  // Forgets the token in hand, so that the next ensureAccessToken asks for a new one.
  dropAccessToken() {
    // Still kept out of any text quoted from an answer.
    this.droppedTokens = [...(this.droppedTokens ?? []), this.host.accessToken];
    this.host.accessToken = '';
    this.host.expireTime = 0;
  }

  // Makes one call with the token (`send(token)` completes with the answer read by
  // readAnswer). A token WeChat calls revoked is dropped, a new one fetched and the call
  // made once more; a second such answer is the caller's to report.
  async withAccessToken(send) {
    for (let attempt = 0; ; attempt += 1) {
      await this.ensureAccessToken();
      if (!this.host.accessToken) throw new Error('未获取到有效的Access Token');
      const answer = await send(this.host.accessToken);
      if (attempt > 0 || !isRevokedTokenAnswer(answer.value)) return answer;
      this.dropAccessToken();
    }
  }

  async uploadMaterial(type, file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const answer = await this.withAccessToken(async (token) => {
      const query = `access_token=${encodeURIComponent(token)}&type=${encodeURIComponent(type)}`;
      return readAnswer(await bridge().httpFetch(`${this.uploadUrl}?${query}`, {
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
      return markdownImageAddress(result.url);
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
