// The access token every call to WeChat's API carries. The AppSecret and the token leave
// the credential store only for the request that needs them: they are never logged,
// stored in local storage or quoted in an error text.
//
// WeChat ends every earlier token when a new one is issued, so calls made at the same
// time (the four upload lanes of a publish, several pasted pictures) must share one
// fetch: a token refused by WeChat is dropped only if it is still the one in hand, and
// a caller whose token was refused first takes a token issued since it sent its call.

import { bridge, getCustomImageHosts, isPlainRecord, saveCustomImageHosts } from '../utils.js';
import { hasErrorCode, isRevokedTokenAnswer, quoteAnswer, readAnswer } from './answer.js';
import { defaultWechatApiBase, getWechatApiBase, wechatAccountKey } from './api-base.js';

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

// Per account: the fetch under way, and the newest token this page was issued with the
// number of its issue.
const fetching = new Map();
const issued = new Map();
let issues = 0;

export class WechatTokens {
  // `host` is the WeChat image-host record; `fetch` the bridge's httpFetch.
  constructor(host, { base, fetch } = {}) {
    this.host = { ...host };
    this.base = base ?? getWechatApiBase();
    this.fetch = fetch ?? ((url, options) => bridge().httpFetch(url, options));
    this.account = wechatAccountKey(this.host.appId ?? '', this.base);
    this.droppedTokens = [];
  }

  secrets() {
    return [this.host.appSecret, this.host.accessToken, ...this.droppedTokens];
  }

  // A token kept for another API base is never sent to this one. Records from before
  // tokens were tied to a base hold WeChat's own.
  holdsToken() {
    const host = this.host;
    return Boolean(host.accessToken) && isUsableToken(host.accessToken) && Number(host.expireTime) > Date.now()
      && (host.tokenBase ?? defaultWechatApiBase) === this.base;
  }

  // Completes with WeChat's whole token answer.
  async fetchAccessToken() {
    const query = `grant_type=client_credential&appid=${encodeURIComponent(this.host.appId ?? '')}`
      + `&secret=${encodeURIComponent(this.host.appSecret ?? '')}`;
    const response = await this.fetch(`${this.base}/cgi-bin/token?${query}`, { method: 'GET', responseType: 'text' });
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

  take(record) {
    Object.assign(this.host, { accessToken: record.accessToken, expireTime: record.expireTime, tokenBase: this.base });
  }

  // A stored token serves until the last millisecond of its lifetime. A new one is
  // stored with the WeChat record, which is always the first of the list.
  async ensureAccessToken() {
    if (this.holdsToken()) return;
    let pending = fetching.get(this.account);
    if (!pending) {
      pending = (async () => {
        const answer = await this.fetchAccessToken();
        issues += 1;
        const record = { accessToken: answer.access_token, expireTime: Date.now() + tokenLifetimeMs(answer.expires_in), issue: issues };
        issued.set(this.account, record);
        this.take(record);
        const hosts = await getCustomImageHosts();
        hosts[0] = { ...this.host };
        await saveCustomImageHosts(hosts);
        return record;
      })().finally(() => fetching.delete(this.account));
      fetching.set(this.account, pending);
    }
    this.take(await pending);
  }

  // Forgets `refused` (by default the token in hand), so that the next ensureAccessToken
  // asks for a new one; a token that has already taken its place is kept.
  dropAccessToken(refused = this.host.accessToken) {
    // Still kept out of any text quoted from an answer.
    if (refused) this.droppedTokens.push(refused);
    if (this.host.accessToken !== refused) return;
    this.host.accessToken = '';
    this.host.expireTime = 0;
  }

  // Makes one call with the token (`send(token)` completes with the answer read by
  // readAnswer). A token WeChat calls revoked is dropped and the call made once more,
  // with a token issued since the call was sent or else one new token; a second such
  // answer is the caller's to report.
  async withAccessToken(send) {
    for (let attempt = 0; ; attempt += 1) {
      await this.ensureAccessToken();
      const token = this.host.accessToken;
      if (!token) throw new Error('未获取到有效的Access Token');
      const sentAfter = issues;
      const answer = await send(token);
      if (attempt > 0 || !isRevokedTokenAnswer(answer.value)) return answer;
      this.dropAccessToken(token);
      const newer = issued.get(this.account);
      if (newer && newer.issue > sentAfter && newer.accessToken !== token && newer.expireTime > Date.now()) this.take(newer);
    }
  }
}
