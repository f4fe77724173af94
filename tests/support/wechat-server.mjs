// A loopback server that answers as WeChat's token, permanent-material, body-image and
// draft endpoints do, refusing what the real API documents it refuses, and records every
// request with its multipart parts.
import { bridgeCall, launch, startLoopbackServer } from './program.mjs';
import { waitForArticle } from './workbench.mjs';

export const testAppId = 'wx0123456789abcdef';
export const testAppSecret = 'feedc0de5ec7e7feedc0de5ec7e7f00d';

// The program with its WeChat API host pointed at a fresh loopback WeChat server. The
// test serves an article's web pictures from loopback too, which the program downloads
// for an upload only when told so by the test switch.
export async function launchWithWechat({ loopbackPictures = true } = {}) {
  const wechat = await startWechatServer();
  const app = await launch({ env: loopbackPictures ? { TAVRIN_TEST_ALLOW_LOOPBACK_PICTURES: '1' } : {} });
  await waitForArticle(app.driver);
  await app.driver.executeScript('localStorage.setItem("wechatApiBase", arguments[0])', wechat.url);
  return { app, wechat };
}

export async function endWithWechat({ app, wechat } = {}) {
  if (app?.driver) await forgetImageHostSecrets(app.driver);
  await app?.quit();
  await wechat?.close();
}

// Stores the WeChat record through the page helpers, secrets going to the credential store.
export function storeImageHost(driver, fields) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    // A stored token belongs to the API base it was issued by: this server.
    saveCustomImageHosts([{ ...gzhImageHost, tokenBase: localStorage.getItem('wechatApiBase'), ...arguments[0] }]).then(() => done(null), (e) => done(String(e)));`,
  { appId: testAppId, appSecret: testAppSecret, isEnabled: true, ...fields });
}

// Deletes the image host's secrets from the credential store, which one keyring keeps
// for a whole test run, across program starts and fresh home folders.
export async function forgetImageHostSecrets(driver) {
  for (const name of ['gzh.appSecret', 'gzh.accessToken']) await bridgeCall(driver, 'deleteSecret', name);
}

// The parts of a multipart/form-data body: [{name, fileName, type, bytes}].
function multipartParts(body, contentType) {
  const match = /boundary=(?:"([^"]+)"|([^;]+))/.exec(contentType || '');
  if (!match) return [];
  const delimiter = Buffer.from(`--${match[1] || match[2]}`);
  const parts = [];
  let start = body.indexOf(delimiter);
  while (start !== -1) {
    const next = body.indexOf(delimiter, start + delimiter.length);
    if (next === -1) break;
    const part = body.subarray(start + delimiter.length + 2, next - 2);
    const split = part.indexOf('\r\n\r\n');
    const head = part.subarray(0, split).toString('utf8');
    const disposition = /content-disposition:([^\r\n]*)/i.exec(head)?.[1] ?? '';
    parts.push({
      name: /\bname="([^"]*)"/.exec(disposition)?.[1],
      fileName: /filename="([^"]*)"/.exec(disposition)?.[1],
      type: /content-type:\s*([^\r\n]*)/i.exec(head)?.[1].trim(),
      bytes: Buffer.from(part.subarray(split + 4)),
    });
    start = next;
  }
  return parts;
}

// What WeChat documents for the calls the program makes.
export const wechatRules = Object.freeze({
  bodyImageBytes: 1 << 20, // uploadimg: JPEG or PNG under 1 MB
  materialBytes: 10 << 20, // add_material image: up to 10 MB
  materialExtensions: ['bmp', 'png', 'jpeg', 'jpg', 'gif'],
  title: 32,
  author: 16,
  digest: 128,
  sourceUrlBytes: 1024,
  contentCharacters: 20000,
  contentBytes: 1 << 20,
});

// The picture format by its first bytes, whatever the part claims.
export function pictureFormat(bytes) {
  if (bytes.length >= 3 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return 'jpeg';
  if (bytes.length >= 8 && bytes.subarray(0, 8).equals(Buffer.from('89504e470d0a1a0a', 'hex'))) return 'png';
  if (bytes.length >= 12 && bytes.subarray(0, 4).toString('latin1') === 'RIFF' && bytes.subarray(8, 12).toString('latin1') === 'WEBP') return 'webp';
  if (bytes.length >= 6 && bytes.subarray(0, 3).toString('latin1') === 'GIF') return 'gif';
  return 'unknown';
}

// Image addresses inside an article's HTML, entities decoded.
export function contentImageSources(html) {
  const sources = [];
  for (const [tag] of html.matchAll(/<img\b(?:[^>"']|"[^"]*"|'[^']*')*>/gi)) {
    const src = /\ssrc\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))/i.exec(tag);
    if (src) sources.push((src[1] ?? src[2] ?? src[3]).replace(/&quot;/g, '"').replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&amp;/g, '&'));
  }
  return sources;
}

const withoutScheme = (address) => address.replace(/^https?:/i, '');

export async function startWechatServer() {
  const state = {};
  const reset = () => {
    state.requests = [];
    state.tokenAnswer = null;
    state.uploadAnswer = null;
    state.failUpload = null;
    state.uploads = 0;
    state.tokens = 0;
    // Tokens WeChat no longer takes: each new token ends the ones before it, and
    // revokeToken() ends the current one as another tool fetching its own would.
    // A token this server never issued stands for one issued before it started.
    state.revoked = new Set();
    state.bodyImages = new Map(); // address without scheme -> bytes
    state.materials = new Map(); // media_id -> {bytes, fileName}
    state.drafts = new Map(); // media_id -> article
    state.draftTimes = new Map(); // media_id -> update_time (s)
    state.draftCount = 0;
    state.imageCount = 0;
    state.delayMs = 0;
    state.pathDelays = new Map(); // path -> ms its answers wait (the work is done at once)
    state.silentPaths = new Set();
    state.forcedAnswers = new Map(); // path -> answer, once
  };
  reset();

  const answer = (response, value) => {
    const text = typeof value === 'string' ? value : JSON.stringify(value);
    response.writeHead(200, { 'Content-Type': typeof value === 'string' ? 'text/html' : 'application/json' });
    response.end(text);
  };
  const refuse = (errcode, errmsg) => ({ errcode, errmsg });

  const tokenProblem = (query) => {
    const token = query.get('access_token');
    if (!token) return refuse(41001, 'access_token missing');
    if (state.revoked.has(token)) return refuse(40001, 'invalid credential, access_token is invalid or not latest');
    return null;
  };

  const issueToken = (query) => {
    if (query.get('grant_type') !== 'client_credential') return refuse(40002, 'invalid grant_type');
    if (query.get('appid') !== testAppId) return refuse(40013, 'invalid appid');
    if (query.get('secret') !== testAppSecret) return refuse(40125, 'invalid appsecret');
    state.tokens += 1;
    for (let i = 1; i < state.tokens; i++) state.revoked.add(`TOKEN-${i}`);
    return { access_token: `TOKEN-${state.tokens}`, expires_in: 7200 };
  };

  const extension = (name) => (/\.([^./]+)$/.exec(name ?? '')?.[1] ?? '').toLowerCase();

  const addMaterial = (record) => {
    state.uploads += 1;
    const part = record.parts.find((p) => p.name === 'media');
    const fileName = part?.fileName ?? '';
    if (state.failUpload && state.failUpload(fileName)) return refuse(40009, `invalid image size for ${fileName}`);
    if (state.uploadAnswer) return state.uploadAnswer;
    if (!part) return refuse(41005, 'media data missing');
    if (record.query.get('type') === 'image') {
      if (!wechatRules.materialExtensions.includes(extension(fileName))) return refuse(40005, 'invalid file type');
      if (part.bytes.length > wechatRules.materialBytes) return refuse(40009, 'invalid image size');
    }
    const mediaId = `M${state.uploads}`;
    state.materials.set(mediaId, { bytes: part.bytes, fileName });
    return { media_id: mediaId, url: `http://mmbiz.qpic.cn/mmbiz_png/${state.uploads}/0` };
  };

  const uploadBodyImage = (record) => {
    const part = record.parts.find((p) => p.name === 'media');
    if (!part) return refuse(41005, 'media data missing');
    const format = pictureFormat(part.bytes);
    if (format !== 'jpeg' && format !== 'png') return refuse(40005, `invalid file type ${format}`);
    if (part.bytes.length >= wechatRules.bodyImageBytes) return refuse(40009, 'invalid image size');
    state.imageCount += 1;
    const url = `http://mmbiz.qpic.cn/sz_mmbiz_${format === 'png' ? 'png' : 'jpg'}/IMG${state.imageCount}/0?wx_fmt=${format}`;
    state.bodyImages.set(withoutScheme(url), part.bytes);
    return { url };
  };

  const characters = (text) => [...text].length;

  // The problem with an article, as the draft endpoints answer it, or null.
  const articleProblem = (article) => {
    if (!article || typeof article !== 'object' || Array.isArray(article)) return refuse(44003, 'empty news data');
    const { title, author = '', digest = '', content, content_source_url: source = '', thumb_media_id: thumb } = article;
    if (typeof title !== 'string' || title === '') return refuse(44003, 'empty news data: title');
    if (characters(title) > wechatRules.title) return refuse(45003, 'title size out of limit');
    if (characters(String(author)) > wechatRules.author) return refuse(45110, 'author size out of limit');
    if (characters(String(digest)) > wechatRules.digest) return refuse(45004, 'description size out of limit');
    if (Buffer.byteLength(String(source)) > wechatRules.sourceUrlBytes) return refuse(45005, 'url size out of limit');
    if (typeof content !== 'string' || content === '') return refuse(44003, 'empty news data: content');
    // The text, markup left out (the documentation does not say that markup counts).
    const text = content.replace(/<[^>]*>/g, '');
    if (characters(text) >= wechatRules.contentCharacters || Buffer.byteLength(content) >= wechatRules.contentBytes) {
      return refuse(45002, 'content size out of limit');
    }
    if (/<script\b/i.test(content)) return refuse(45166, 'invalid content hint: script');
    const foreign = contentImageSources(content).find((src) => !state.bodyImages.has(withoutScheme(src)));
    if (foreign !== undefined) return refuse(45166, `invalid content hint: image not uploaded: ${foreign.slice(0, 80)}`);
    if (!state.materials.has(thumb)) return refuse(40007, 'invalid media_id');
    for (const key of ['need_open_comment', 'only_fans_can_comment']) {
      if (article[key] !== undefined && article[key] !== 0 && article[key] !== 1) return refuse(40097, `invalid args ${key}`);
    }
    return null;
  };

  const parseJson = (body) => {
    try {
      return JSON.parse(body.toString('utf8'));
    } catch {
      return undefined;
    }
  };

  const addDraft = (body) => {
    const request = parseJson(body);
    if (!request || !Array.isArray(request.articles) || request.articles.length !== 1) return refuse(44003, 'empty news data');
    const problem = articleProblem(request.articles[0]);
    if (problem) return problem;
    state.draftCount += 1;
    const mediaId = `DRAFT-${state.draftCount}`;
    state.drafts.set(mediaId, request.articles[0]);
    state.draftTimes.set(mediaId, Math.floor(Date.now() / 1000));
    return { media_id: mediaId };
  };

  const updateDraft = (body) => {
    const request = parseJson(body);
    if (!request || typeof request.media_id !== 'string') return refuse(40007, 'invalid media_id');
    if (!state.drafts.has(request.media_id)) return refuse(40007, 'invalid media_id');
    if (request.index !== 0) return refuse(40097, 'invalid args index');
    const problem = articleProblem(request.articles);
    if (problem) return problem;
    state.drafts.set(request.media_id, request.articles);
    state.draftTimes.set(request.media_id, Math.floor(Date.now() / 1000));
    return { errcode: 0, errmsg: 'ok' };
  };

  // The newest drafts first, as draft/batchget lists them.
  const listDrafts = (body) => {
    const request = parseJson(body) ?? {};
    const offset = Number(request.offset) || 0;
    const count = Math.min(20, Math.max(1, Number(request.count) || 20));
    const ids = [...state.drafts.keys()].sort((a, b) => state.draftTimes.get(b) - state.draftTimes.get(a));
    const item = ids.slice(offset, offset + count).map((mediaId) => {
      const { content, ...rest } = state.drafts.get(mediaId);
      return {
        media_id: mediaId,
        content: { news_item: [request.no_content === 1 ? rest : { ...rest, content }] },
        update_time: state.draftTimes.get(mediaId),
      };
    });
    return { total_count: ids.length, item_count: item.length, item };
  };

  const handlers = {
    '/cgi-bin/token': (record) => {
      if (state.tokenAnswer) {
        state.tokens += 1;
        return state.tokenAnswer;
      }
      return issueToken(record.query);
    },
    '/cgi-bin/material/add_material': (record) => tokenProblem(record.query) ?? addMaterial(record),
    '/cgi-bin/media/uploadimg': (record) => tokenProblem(record.query) ?? uploadBodyImage(record),
    '/cgi-bin/draft/add': (record, body) => tokenProblem(record.query) ?? addDraft(body),
    '/cgi-bin/draft/update': (record, body) => tokenProblem(record.query) ?? updateDraft(body),
    '/cgi-bin/draft/batchget': (record, body) => tokenProblem(record.query) ?? listDrafts(body),
  };

  const server = await startLoopbackServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      const address = new URL(request.url, 'http://127.0.0.1');
      const body = Buffer.concat(chunks);
      const record = {
        method: request.method,
        path: address.pathname,
        query: address.searchParams,
        contentType: request.headers['content-type'],
        parts: multipartParts(body, request.headers['content-type']),
        body,
      };
      state.requests.push(record);
      if (state.silentPaths.has(address.pathname)) return; // never answers
      const handler = handlers[address.pathname];
      if (!handler) {
        response.writeHead(404);
        response.end();
        return;
      }
      const forced = state.forcedAnswers.get(address.pathname);
      state.forcedAnswers.delete(address.pathname);
      const value = forced ?? handler(record, body);
      setTimeout(() => answer(response, value), state.pathDelays.get(address.pathname) ?? state.delayMs);
    });
  });

  return {
    url: server.url,
    close: server.close,
    reset,
    get requests() { return state.requests; },
    // Drafts in the draft box: media_id -> article as last saved.
    get drafts() { return state.drafts; },
    get tokensIssued() { return state.tokens; },
    answerTokenWith(value) { state.tokenAnswer = value; },
    answerUploadWith(value) { state.uploadAnswer = value; },
    // Uploads whose file name passes the test are refused with an error code.
    failUploadsOf(test) { state.failUpload = test; },
    // The current token stops working, as when another tool fetches a new one.
    revokeToken() { state.revoked.add(`TOKEN-${state.tokens}`); },
    // The body images leave WeChat's image host: drafts naming them are refused.
    forgetBodyImages() { state.bodyImages.clear(); },
    // The drafts leave the draft box, as when they are published or deleted.
    forgetDrafts() { state.drafts.clear(); },
    // Every answer waits this long (for measuring).
    delayAnswers(ms) { state.delayMs = ms; },
    // Requests to the path are carried out at once but answered only after `ms`.
    answerLateTo(pathname, ms) { state.pathDelays.set(pathname, ms); },
    // Requests to the path get no answer at all.
    neverAnswer(pathname) { state.silentPaths.add(pathname); },
    // The next request to the path gets this answer instead of its own.
    answerOnceWith(pathname, value) { state.forcedAnswers.set(pathname, value); },
  };
}
