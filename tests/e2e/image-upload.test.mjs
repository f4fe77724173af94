// Pasting and dropping image files into the editor: uploaded to a loopback server that
// answers as WeChat's token and material endpoints do, and linked into the text.
import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import { frame, waitFor } from '../support/program.mjs';
import { endWithWechat, launchWithWechat, storeImageHost as storeHost, testAppId as appId, testAppSecret as appSecret }
  from '../support/wechat-server.mjs';

let session;
let app;
let driver;
let wechat;

before(async () => {
  session = await launchWithWechat();
  ({ app, wechat } = session);
  driver = app.driver;
});

after(() => endWithWechat(session));

beforeEach(() => wechat.reset());

const editor = () => frame(driver, 'leftFrame');
const storeImageHost = (fields) => storeHost(driver, fields);

function storedImageHost() {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    getCustomImageHosts().then((hosts) => done({ hosts, stored: localStorage.getItem('customImageHosts') }),
      (e) => done(String(e)));`);
}

async function setText(text, cursor) {
  await editor().execute('setContent(arguments[0]); editor.focus(); editor.setCursor(arguments[1]);', text, cursor);
}

// A file of the given bytes, made in the editor page as the clipboard or a drop gives it.
const fileScript = `
  const [bytes, name, type] = arguments;
  const file = new File([new Uint8Array(bytes)], name, { type });
  const transfer = new DataTransfer();
  transfer.items.add(file);`;

function pasteFile(bytes, name, type) {
  return editor().execute(`${fileScript}
    editor.getInputField().dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }));`,
  [...bytes], name, type);
}

// Drops at the screen place of a document position.
function dropFile(bytes, name, type, at) {
  return editor().execute(`${fileScript}
    const place = editor.charCoords(arguments[3], 'window');
    const target = document.elementFromPoint(place.left + 1, (place.top + place.bottom) / 2);
    target.dispatchEvent(new DragEvent('drop', {
      dataTransfer: transfer, bubbles: true, cancelable: true,
      clientX: place.left + 1, clientY: (place.top + place.bottom) / 2,
    }));`, [...bytes], name, type, at);
}

const editorState = () => editor().execute(`return {
  text: editor.getValue(), cursor: editor.getCursor(),
  overlay: getComputedStyle(document.getElementById('overlay')).display }`);

function waitForText(expected) {
  return waitFor(async () => {
    const state = await editorState();
    return state.text === expected && state.overlay === 'none' ? state : null;
  }, 10000, `the editor text ${JSON.stringify(expected)}`);
}

function waitForMessage(count) {
  return waitFor(() => (app.messages().length >= count ? app.messages()[count - 1] : null), 10000, 'a message box');
}

const png = Buffer.from('89504e470d0a1a0a0000000d4948445200000001000000010806000000', 'hex');

test('a pasted image without a stored token fetches one, stores it and replaces the selection', async () => {
  await storeImageHost({ accessToken: '', expireTime: 0 });
  await setText('before SELECTED after', { line: 0, ch: 7 });
  await editor().execute('editor.setSelection({line: 0, ch: 7}, {line: 0, ch: 15})');
  const started = Date.now();
  await pasteFile(png, 'figure 1.png', 'image/png');
  const link = `![](https://mmbiz.qpic.cn/mmbiz_png/1/0)`;
  const state = await waitForText(`before ${link} after`);
  assert.deepEqual(state.cursor, { line: 0, ch: 7 + link.length, sticky: null });

  assert.deepEqual(wechat.requests.map((r) => r.path), ['/cgi-bin/token', '/cgi-bin/material/add_material']);
  const [tokenRequest, upload] = wechat.requests;
  assert.deepEqual(Object.fromEntries(tokenRequest.query),
    { grant_type: 'client_credential', appid: appId, secret: appSecret });
  assert.equal(upload.method, 'POST');
  assert.deepEqual(Object.fromEntries(upload.query), { access_token: 'TOKEN-1', type: 'image' });
  assert.deepEqual(upload.parts, [{ name: 'media', fileName: 'figure 1.png', type: 'image/png', bytes: png }]);

  const { hosts, stored } = await storedImageHost();
  assert.equal(hosts[0].accessToken, 'TOKEN-1');
  assert.ok(hosts[0].expireTime >= started + 7200 * 1000 && hosts[0].expireTime <= Date.now() + 7200 * 1000);
  assert.ok(!stored.includes('TOKEN-1') && !stored.includes(appSecret), stored);
  assert.deepEqual(app.messages(), []);
});

test('a stored token that is still valid is used without asking for a new one', async () => {
  await storeImageHost({ accessToken: 'STORED', expireTime: Date.now() + 60000 });
  await setText('x', { line: 0, ch: 1 });
  await pasteFile(png, 'a.png', 'image/png');
  await waitForText('x![](https://mmbiz.qpic.cn/mmbiz_png/1/0)');
  assert.deepEqual(wechat.requests.map((r) => [r.path, r.query.get('access_token')]),
    [['/cgi-bin/material/add_material', 'STORED']]);
});

test('an upload answered "token revoked" fetches one new token, stores it and uploads again', async () => {
  await storeImageHost({ accessToken: 'STORED', expireTime: Date.now() + 60000 });
  wechat.answerOnceWith('/cgi-bin/material/add_material',
    { errcode: 40001, errmsg: 'invalid credential, access_token is invalid or not latest' });
  await setText('x', { line: 0, ch: 1 });
  await pasteFile(png, 'a.png', 'image/png');
  await waitForText('x![](https://mmbiz.qpic.cn/mmbiz_png/1/0)');
  assert.deepEqual(wechat.requests.map((r) => [r.path, r.query.get('access_token')]), [
    ['/cgi-bin/material/add_material', 'STORED'], ['/cgi-bin/token', null], ['/cgi-bin/material/add_material', 'TOKEN-1'],
  ]);
  assert.equal((await storedImageHost()).hosts[0].accessToken, 'TOKEN-1');
  assert.deepEqual(app.messages(), []);
});

for (const [name, token] of [['an expired', { accessToken: 'OLD', expireTime: Date.now() - 1 }],
  ['a null', { accessToken: null, expireTime: Date.now() + 60000 }]]) {
  test(`${name} token leads to exactly one token request, and the new token is stored`, async () => {
    await storeImageHost(token);
    await setText('', { line: 0, ch: 0 });
    await pasteFile(png, 'a.png', 'image/png');
    await waitForText('![](https://mmbiz.qpic.cn/mmbiz_png/1/0)');
    assert.deepEqual(wechat.requests.map((r) => r.path), ['/cgi-bin/token', '/cgi-bin/material/add_material']);
    assert.equal(wechat.requests[1].query.get('access_token'), 'TOKEN-1');
    assert.equal((await storedImageHost()).hosts[0].accessToken, 'TOKEN-1');
  });
}

test('a dropped image is linked where it was dropped, with the cursor after the link', async () => {
  await storeImageHost({ accessToken: 'STORED', expireTime: Date.now() + 60000 });
  wechat.answerUploadWith({ url: 'https://mmbiz.qpic.cn/dropped/0' });
  await setText('first line\nsecond line', { line: 0, ch: 0 });
  await dropFile(png, 'b.gif', 'image/gif', { line: 1, ch: 7 });
  const state = await waitForText('first line\nsecond ![](https://mmbiz.qpic.cn/dropped/0)line');
  assert.deepEqual({ line: state.cursor.line, ch: state.cursor.ch },
    { line: 1, ch: 7 + '![](https://mmbiz.qpic.cn/dropped/0)'.length });
  assert.equal(wechat.requests[0].parts[0].type, 'image/gif');
});

// Each refusal with the message the user sees; nothing is inserted.
const refusals = [
  {
    name: 'a token refusal',
    host: { accessToken: '', expireTime: 0 },
    arrange: () => wechat.answerTokenWith({ errcode: 40125, errmsg: 'invalid appsecret' }),
    message: 'Error: 获取 Access Token 失败，错误码：40125，invalid appsecret',
    paths: ['/cgi-bin/token'],
  },
  {
    name: 'a token answer with neither token nor code',
    host: { accessToken: '', expireTime: 0 },
    arrange: () => wechat.answerTokenWith('<html>busy</html>'),
    message: 'Error: 获取 Access Token 失败: <html>busy</html>',
    paths: ['/cgi-bin/token'],
  },
  {
    name: 'an upload refusal',
    host: { accessToken: 'STORED', expireTime: Date.now() + 60000 },
    arrange: () => wechat.answerUploadWith({ errcode: 40004, errmsg: 'invalid media type' }),
    message: 'Error: 上传失败，错误码：40004，错误信息：invalid media type',
    paths: ['/cgi-bin/material/add_material'],
  },
  {
    name: 'an upload answer without an address',
    host: { accessToken: 'STORED', expireTime: Date.now() + 60000 },
    arrange: () => wechat.answerUploadWith({ media_id: 'M1' }),
    message: 'Error: 上传失败，微信的回答中没有图片地址：{"media_id":"M1"}',
    paths: ['/cgi-bin/material/add_material'],
  },
  {
    name: 'a token longer than any WeChat gives',
    host: { accessToken: '', expireTime: 0 },
    arrange: () => wechat.answerTokenWith({ access_token: 'T'.repeat(2049), expires_in: 7200 }),
    message: 'Error: 获取 Access Token 失败：微信返回的 Access Token 长 2049 个字符，超过 2048 个字符的上限，没有保存',
    paths: ['/cgi-bin/token'],
  },
  {
    name: 'a token that holds a line break',
    host: { accessToken: '', expireTime: 0 },
    arrange: () => wechat.answerTokenWith({ access_token: 'TOKEN\r\nX-Injected: 1', expires_in: 7200 }),
    message: 'Error: 获取 Access Token 失败：微信返回的 Access Token 含有空白、控制字符或非 ASCII 字符，没有保存',
    paths: ['/cgi-bin/token'],
  },
  {
    name: 'a token that is not text',
    host: { accessToken: '', expireTime: 0 },
    arrange: () => wechat.answerTokenWith({ access_token: { a: 1 }, expires_in: 7200 }),
    message: 'Error: 获取 Access Token 失败: {"access_token":{"a":1},"expires_in":7200}',
    paths: ['/cgi-bin/token'],
  },
  {
    name: 'an upload answer whose address carries a link and raw HTML',
    host: { accessToken: 'STORED', expireTime: Date.now() + 60000 },
    arrange: () => wechat.answerUploadWith({
      url: 'http://evil.test/x.png)\n\n[click](http://evil.test/phish)\n\n<img src=x onerror=alert(1)>',
    }),
    message: 'Error: 上传失败，图床返回的图片地址含有空白、控制字符或 < > "：'
      + '"http://evil.test/x.png)\\n\\n[click](http://evil.test/phish)\\n\\n<img src=x onerror=alert(1)>"',
    paths: ['/cgi-bin/material/add_material'],
  },
  {
    name: 'an upload answer with a javascript: address',
    host: { accessToken: 'STORED', expireTime: Date.now() + 60000 },
    arrange: () => wechat.answerUploadWith({ url: 'javascript:alert(document.domain)' }),
    message: 'Error: 上传失败，图床返回的图片地址不是 http 或 https 地址："javascript:alert(document.domain)"',
    paths: ['/cgi-bin/material/add_material'],
  },
  {
    name: 'the image host switched off',
    host: { isEnabled: false },
    arrange: () => {},
    message: 'Error: 未启用图床',
    paths: [],
  },
];

for (const refusal of refusals) {
  test(`${refusal.name} is reported and nothing is inserted`, async () => {
    await storeImageHost(refusal.host);
    refusal.arrange();
    await setText('kept', { line: 0, ch: 4 });
    const before = app.messages().length;
    await pasteFile(png, 'a.png', 'image/png');
    assert.deepEqual(await waitForMessage(before + 1), { title: 'Tavrin', text: refusal.message });
    assert.deepEqual(wechat.requests.map((r) => r.path), refusal.paths);
    assert.deepEqual((await editorState()).text, 'kept');
    assert.equal((await editorState()).overlay, 'none');
    // A refused token is not stored; a stored one is kept.
    const { hosts, stored } = await storedImageHost();
    assert.equal(hosts[0].accessToken || '', refusal.host.accessToken || '');
    assert.ok(stored.length < 1000, 'local storage holds no token');
  });
}

test('a stored token that no answer of WeChat could hold is asked for again, not sent', async () => {
  await storeImageHost({ accessToken: 'T'.repeat(5000), expireTime: Date.now() + 60000 });
  await setText('', { line: 0, ch: 0 });
  await pasteFile(png, 'a.png', 'image/png');
  await waitForText('![](https://mmbiz.qpic.cn/mmbiz_png/1/0)');
  assert.deepEqual(wechat.requests.map((r) => [r.path, r.query.get('access_token')]),
    [['/cgi-bin/token', null], ['/cgi-bin/material/add_material', 'TOKEN-1']]);
  assert.equal((await storedImageHost()).hosts[0].accessToken, 'TOKEN-1');
});

test('an address with parentheses and non-ASCII characters is written so Markdown reads it whole', async () => {
  await storeImageHost({ accessToken: 'STORED', expireTime: Date.now() + 60000 });
  wechat.answerUploadWith({ url: 'http://mmbiz.qpic.cn/a_(1)/图.png' });
  await setText('', { line: 0, ch: 0 });
  await pasteFile(png, 'a.png', 'image/png');
  await waitForText('![](https://mmbiz.qpic.cn/a_%281%29/%E5%9B%BE.png)');
});

test('an address on http becomes https; one on https is kept', async () => {
  await storeImageHost({ accessToken: 'STORED', expireTime: Date.now() + 60000 });
  for (const [answer, link] of [['http://mmbiz.qpic.cn/a?from=http://x', 'https://mmbiz.qpic.cn/a?from=http://x'],
    ['https://mmbiz.qpic.cn/b', 'https://mmbiz.qpic.cn/b']]) {
    wechat.answerUploadWith({ url: answer });
    await setText('', { line: 0, ch: 0 });
    await pasteFile(png, 'a.jpg', 'image/jpeg');
    await waitForText(`![](${link})`);
  }
});

test('pasted text is pasted as usual and sends nothing', async () => {
  await storeImageHost({ accessToken: 'STORED', expireTime: Date.now() + 60000 });
  await setText('ab', { line: 0, ch: 1 });
  await editor().execute(`
    const transfer = new DataTransfer();
    transfer.setData('text/plain', 'PASTED');
    editor.getInputField().dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }));`);
  await waitForText('aPASTEDb');
  assert.deepEqual(wechat.requests, []);
});

test('the secrets appear neither in local storage nor in the program output', async () => {
  await storeImageHost({ accessToken: '', expireTime: 0 });
  await setText('', { line: 0, ch: 0 });
  await pasteFile(png, 'a.png', 'image/png');
  await waitForText('![](https://mmbiz.qpic.cn/mmbiz_png/1/0)');
  const storage = await driver.executeScript('return JSON.stringify(Object.assign({}, localStorage))');
  for (const secret of [appSecret, 'TOKEN-1']) {
    assert.ok(!storage.includes(secret), 'local storage');
    assert.ok(!app.log().includes(secret), 'program output');
  }
});
