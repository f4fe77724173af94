// Where WeChat's API is reached. Kept as a local-storage setting, not shown in the
// settings page, so that a user behind a proxy (or a test with its own server) can point
// it elsewhere. The token and the AppSecret travel in its queries, so it must be https,
// except on this computer's own loopback.

import { STORED_KEYS } from '../core/stored-keys.js';

export const defaultWechatApiBase = 'https://api.weixin.qq.com';

export function isLoopbackHostName(hostname) {
  const name = String(hostname).toLowerCase().replace(/^\[|\]$/g, '');
  return name === 'localhost' || name === '::1' || /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(name);
}

// Why `base` cannot be used, or null.
export function wechatApiBaseProblem(base) {
  let url;
  try {
    url = new URL(base);
  } catch {
    return `公众号接口地址 ${String(base).slice(0, 100)} 无法解析`;
  }
  if (url.protocol === 'https:') return null;
  if (url.protocol === 'http:' && isLoopbackHostName(url.hostname)) return null;
  return `公众号接口地址 ${url.origin} 不是 https 地址：凭证只发往 https 地址（本机回环地址除外）`;
}

// The base in use, without a trailing slash; throws for one that may not be used.
export function getWechatApiBase() {
  const stored = localStorage.getItem(STORED_KEYS.wechatApiBase);
  const base = (stored ? stored : defaultWechatApiBase).replace(/\/+$/, '');
  const problem = wechatApiBaseProblem(base);
  if (problem) throw new Error(problem);
  return base;
}

// The account under which what WeChat gave (tokens, image addresses, media ids) is kept:
// the AppID, and the base when it is not WeChat's own, so that another server never
// receives a token or an address issued by the first.
export function wechatAccountKey(appId, base) {
  return base === defaultWechatApiBase ? String(appId) : `${appId} ${base}`;
}
