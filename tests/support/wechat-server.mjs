// A loopback server that answers as WeChat's token and permanent-material endpoints do,
// and records every request with its multipart parts.
import { bridgeCall, launch, startLoopbackServer } from './program.mjs';
import { waitForArticle } from './workbench.mjs';

export const testAppId = 'wx0123456789abcdef';
export const testAppSecret = 'feedc0de5ec7e7feedc0de5ec7e7f00d';

// The program with its WeChat API host pointed at a fresh loopback WeChat server.
export async function launchWithWechat() {
  const wechat = await startWechatServer();
  const app = await launch();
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
    saveCustomImageHosts([{ ...gzhImageHost, ...arguments[0] }]).then(() => done(null), (e) => done(String(e)));`,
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

export async function startWechatServer() {
  const state = {};
  const reset = () => {
    state.requests = [];
    state.tokenAnswer = null;
    state.uploadAnswer = null;
    state.failUpload = null;
    state.uploads = 0;
    state.tokens = 0;
  };
  reset();

  const answer = (response, value) => {
    const text = typeof value === 'string' ? value : JSON.stringify(value);
    response.writeHead(200, { 'Content-Type': typeof value === 'string' ? 'text/html' : 'application/json' });
    response.end(text);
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
      };
      state.requests.push(record);
      if (address.pathname === '/cgi-bin/token') {
        state.tokens += 1;
        answer(response, state.tokenAnswer ?? { access_token: `TOKEN-${state.tokens}`, expires_in: 7200 });
      } else if (address.pathname === '/cgi-bin/material/add_material') {
        state.uploads += 1;
        const fileName = record.parts[0]?.fileName ?? '';
        if (state.failUpload && state.failUpload(fileName)) {
          answer(response, { errcode: 40009, errmsg: `invalid image size for ${fileName}` });
          return;
        }
        answer(response, state.uploadAnswer
          ?? { media_id: `M${state.uploads}`, url: `http://mmbiz.qpic.cn/mmbiz_png/${state.uploads}/0` });
      } else {
        response.writeHead(404);
        response.end();
      }
    });
  });

  return {
    url: server.url,
    close: server.close,
    reset,
    get requests() { return state.requests; },
    answerTokenWith(value) { state.tokenAnswer = value; },
    answerUploadWith(value) { state.uploadAnswer = value; },
    // Uploads whose file name passes the test are refused with an error code.
    failUploadsOf(test) { state.failUpload = test; },
  };
}
