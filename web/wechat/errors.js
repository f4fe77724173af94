// The failures of a publish as the writer reads them: "发布失败：", a sentence that says
// what went wrong and what to do, then WeChat's code and message. Pure.

export const failurePrefix = '发布失败：';

// An answer of WeChat's API that carries an error code.
export class WechatApiError extends Error {
  constructor(endpoint, code, errmsg) {
    super(`${endpoint}: ${code} ${errmsg}`);
    this.name = 'WechatApiError';
    this.endpoint = endpoint;
    this.code = code;
    this.errmsg = errmsg;
  }
}

// A failure that is already a sentence for the writer (an image that cannot be made to
// fit, a file that cannot be read, a call that took too long).
export class PublishError extends Error {
  constructor(sentence) {
    super(sentence);
    this.name = 'PublishError';
  }
}

// The address WeChat names in its refusal of a computer not on the allow-list:
// "invalid ip 203.0.113.7 ipv6 ::ffff:203.0.113.7, not in whitelist".
export function refusedAddress(errmsg) {
  const match = /invalid ip\s+([0-9A-Fa-f.:]+)/.exec(String(errmsg));
  return match ? match[1] : null;
}

const sentences = {
  40001: '公众号不接受所用的凭证：请检查“设置 → 图床设置 → 公众号图床”中的 AppID 和 AppSecret。',
  40014: '公众号不接受所用的凭证：请检查“设置 → 图床设置 → 公众号图床”中的 AppID 和 AppSecret。',
  42001: '凭证已过期，重新获取后仍未成功，请稍后再试。',
  40125: 'AppSecret 不对：请在“设置 → 图床设置 → 公众号图床”中填写公众号后台“设置与开发 → 基本配置”里的 AppSecret。',
  40013: 'AppID 不对：请在“设置 → 图床设置 → 公众号图床”中填写公众号后台“设置与开发 → 基本配置”里的 AppID。',
  48001: '这个公众号没有使用草稿箱接口的权限：未认证的个人号等账号不能通过接口保存草稿，只能复制后粘贴到公众号编辑器。',
  45002: '文章正文太长：公众号要求正文少于 2 万字、小于 1 MB。可以删减内容，或把大的公式、代码块换成图片。',
  45003: '标题太长：公众号的标题最多 32 个字。',
  45004: '摘要太长：公众号的摘要（front matter 中的 description）最多 128 个字。',
  45005: '原文链接太长：公众号的原文链接最多 1 KB。',
  45110: '作者太长：公众号的作者最多 16 个字。',
  40007: '公众号找不到所用的素材（封面图片可能已在素材库中被删除）。请再发布一次，封面会重新上传。',
  45009: '今天调用公众号接口的次数已达上限，请明天再试。',
  40005: '图片的格式公众号不接受（正文图片只能是 JPEG 或 PNG）。',
  40009: '图片太大，公众号不接受（正文图片须小于 1 MB，封面图片不超过 10 MB）。',
  44003: '草稿的内容是空的：文章需要标题和正文。',
  45166: '文章内容中有公众号不接受的部分。',
};

export function apiFailureSentence(code, errmsg) {
  if (code === 40164) {
    const address = refusedAddress(errmsg);
    return `这台电脑的 IP 地址${address ? ` ${address} ` : ''}不在公众号的 IP 白名单中。请登录公众号后台，在“设置与开发 → 开发接口管理 → 基本配置 → IP白名单”中加入${address ? `这个地址` : '这台电脑的公网地址'}，再发布一次。`;
  }
  return Object.hasOwn(sentences, code) ? sentences[code] : '公众号拒绝了这次请求。';
}

// The whole message of a failed publish. `secrets` are kept out of any text quoted.
export function failureText(error, quote = (text) => text) {
  // The uploader's token errors carry WeChat's code as `errcode`.
  // A code that is no number is still WeChat's refusal, not a failure of the network.
  const code = error instanceof WechatApiError ? error.code : error?.errcode;
  if (Number.isInteger(code) || error instanceof WechatApiError) {
    const message = quote(String(error.errmsg ?? ''));
    return `${failurePrefix}${apiFailureSentence(code, error.errmsg)}（错误码：${quote(String(code))}${message ? `，${message}` : ''}）`;
  }
  if (error instanceof PublishError) return `${failurePrefix}${quote(error.message)}`;
  const detail = quote(String(error && error.message !== undefined ? error.message : error).replace(/^Error: /, ''));
  return `${failurePrefix}没能和公众号的服务器通信，请检查网络后再试。（${detail}）`;
}
