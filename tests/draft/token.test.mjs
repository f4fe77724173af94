// The token mend, shared by the uploader and the publish: an answer saying the token was
// revoked drops it, fetches one new token and repeats the call once. And the draft API's
// calls: their answers read, their time bounded, the secrets kept out of every text.
import test from 'node:test';
import assert from 'node:assert/strict';

// The page's globals the uploader reaches: local storage and the host bridge.
const storage = new Map();
globalThis.localStorage = {
  getItem: (key) => (storage.has(key) ? storage.get(key) : null),
  setItem: (key, value) => storage.set(key, String(value)),
  removeItem: (key) => storage.delete(key),
};
const secrets = new Map();
let answers = [];
const requests = [];
globalThis.window = {
  tavrin: {
    invokeCommand: async () => null,
    storeSecret: async (name, value) => { secrets.set(name, value); },
    readSecret: async (name) => secrets.get(name) ?? null,
    deleteSecret: async (name) => { secrets.delete(name); },
    httpFetch: async (url, options) => {
      requests.push({ url, options });
      if (typeof answers === 'function') return answers(url, options);
      const next = answers.shift();
      if (next === undefined) throw new Error('no answer prepared');
      if (typeof next === 'function') return next();
      return { status: 200, ok: true, headers: {}, data: JSON.stringify(next) };
    },
  },
};

const { WechatUploader, isRevokedTokenAnswer } = await import('../../web/uploader.js');
const { createWechatClient: createDraftApi } = await import('../../web/wechat/client.js');
const { PublishError, WechatApiError, failureText } = await import('../../web/wechat/errors.js');

const SECRET = 'the-app-secret';
const host = (token) => ({ type: 'gzh', appId: 'wx1', appSecret: SECRET, accessToken: token, expireTime: Date.now() + 60000, isEnabled: false });
const paths = () => requests.map((request) => new URL(request.url).pathname);

function reset(list) {
  answers = list;
  requests.length = 0;
}

test('the codes that mean a revoked token', () => {
  for (const code of [40001, 40014, 42001]) assert.equal(isRevokedTokenAnswer({ errcode: code, errmsg: 'x' }), true);
  for (const answer of [{ errcode: 0 }, { errcode: 40164 }, { url: 'x' }, null, 'text']) assert.equal(isRevokedTokenAnswer(answer), false);
});

for (const code of [40001, 40014, 42001]) {
  test(`an upload answered ${code} fetches one new token and is made once more`, async () => {
    reset([{ errcode: code, errmsg: 'invalid credential' }, { access_token: 'NEW', expires_in: 7200 },
      { media_id: 'M', url: 'http://mmbiz.qpic.cn/a/0' }]);
    const uploader = new WechatUploader(host('OLD'));
    const address = await uploader.uploadImage(new File([new Uint8Array([1])], 'a.png', { type: 'image/png' }));
    assert.equal(address, 'https://mmbiz.qpic.cn/a/0');
    assert.deepEqual(paths(), ['/cgi-bin/material/add_material', '/cgi-bin/token', '/cgi-bin/material/add_material']);
    assert.equal(new URL(requests[2].url).searchParams.get('access_token'), 'NEW');
    assert.equal(secrets.get('gzh.accessToken'), 'NEW');
  });
}

test('a second revoked answer is not mended again: the upload fails with it', async () => {
  reset([{ errcode: 40001, errmsg: 'invalid credential' }, { access_token: 'NEW', expires_in: 7200 },
    { errcode: 40001, errmsg: 'invalid credential' }]);
  await assert.rejects(new WechatUploader(host('OLD')).uploadImage(new File([new Uint8Array([1])], 'a.png', { type: 'image/png' })),
    { message: '上传失败，错误码：40001，错误信息：invalid credential' });
  assert.equal(requests.length, 3);
});

const api = (token = 'OLD', timeoutMs = 1000) => createDraftApi({
  base: 'https://api.test', tokens: new WechatUploader(host(token)), fetch: (url, options) => window.tavrin.httpFetch(url, options), timeoutMs,
});

test('the draft calls send what WeChat documents and read its answers', async () => {
  reset([{ url: 'http://mmbiz.qpic.cn/b/0' }, { media_id: 'COVER', url: 'x' }, { media_id: 'DRAFT' }, { errcode: 0, errmsg: 'ok' }]);
  const calls = api();
  const file = { bytes: new Uint8Array([1, 2]), type: 'image/png', name: 'image.png' };
  assert.equal(await calls.uploadBodyImage(file), 'https://mmbiz.qpic.cn/b/0');
  assert.equal(await calls.addCover(file), 'COVER');
  assert.equal(await calls.addDraft({ title: '题' }), 'DRAFT');
  await calls.updateDraft('DRAFT', { title: '题' });
  assert.deepEqual(paths(), ['/cgi-bin/media/uploadimg', '/cgi-bin/material/add_material', '/cgi-bin/draft/add', '/cgi-bin/draft/update']);
  assert.equal(new URL(requests[1].url).searchParams.get('type'), 'image');
  assert.deepEqual(requests[0].options.body.form[0], { name: 'media', value: { bytes: file.bytes, mime: 'image/png', fileName: 'image.png' } });
  assert.deepEqual(JSON.parse(requests[2].options.body.text), { articles: [{ title: '题' }] });
  assert.deepEqual(JSON.parse(requests[3].options.body.text), { media_id: 'DRAFT', index: 0, articles: { title: '题' } });
});

test('a draft call answered 40014 is mended as an upload is', async () => {
  reset([{ errcode: 40014, errmsg: 'invalid access_token' }, { access_token: 'NEW', expires_in: 7200 }, { media_id: 'DRAFT' }]);
  assert.equal(await api().addDraft({ title: 't' }), 'DRAFT');
  assert.deepEqual(paths(), ['/cgi-bin/draft/add', '/cgi-bin/token', '/cgi-bin/draft/add']);
});

test('an error answer becomes a WechatApiError with the token kept out of its message', async () => {
  reset([{ errcode: 45009, errmsg: 'quota reached for token OLD' }]);
  const error = await api().addDraft({}).then(() => null, (e) => e);
  assert.ok(error instanceof WechatApiError && error.code === 45009, String(error));
  assert.ok(!failureText(error).includes('OLD'), failureText(error));
});

test('an answer that never comes ends the call at its time limit', async () => {
  reset([() => new Promise(() => {})]);
  const error = await api('OLD', 50).addDraft({}).then(() => null, (e) => e);
  assert.ok(error instanceof PublishError && /没有回答/.test(error.message), String(error));
});

test('an answer without the value asked for is refused with the answer quoted, secrets hidden', async () => {
  reset([{ unexpected: SECRET }]);
  const error = await api().uploadBodyImage({ bytes: new Uint8Array([1]), type: 'image/png', name: 'a.png' }).then(() => null, (e) => e);
  assert.ok(error instanceof PublishError && !error.message.includes(SECRET) && error.message.includes('***'), error.message);
});

// A stand-in for WeChat's rule that a new token ends every earlier one.
function tokenServer() {
  let current = 'FETCHED-BY-ANOTHER-TOOL';
  let issued = 0;
  return async (url) => {
    await new Promise((resolve) => setTimeout(resolve, 5));
    const address = new URL(url);
    const text = (value) => ({ status: 200, ok: true, headers: {}, data: JSON.stringify(value) });
    if (address.pathname === '/cgi-bin/token') {
      issued += 1;
      current = `NEW${issued}`;
      return text({ access_token: current, expires_in: 7200 });
    }
    if (address.searchParams.get('access_token') !== current) return text({ errcode: 40001, errmsg: 'invalid credential' });
    return text({ media_id: 'M', url: `http://mmbiz.qpic.cn/${address.searchParams.get('access_token')}/0` });
  };
}

for (const { name, uploaders } of [
  { name: 'one uploader shared by four lanes', uploaders: () => Array(4).fill(new WechatUploader(host('OLD'))) },
  { name: 'four uploaders at once', uploaders: () => Array.from({ length: 4 }, () => new WechatUploader(host('OLD'))) },
]) {
  test(`a token revoked under parallel uploads is fetched once for all of them (${name})`, async () => {
    reset(tokenServer());
    const file = new File([new Uint8Array([1])], 'a.png', { type: 'image/png' });
    const addresses = await Promise.all(uploaders().map((uploader) => uploader.uploadImage(file)));
    assert.deepEqual(addresses, Array(4).fill('https://mmbiz.qpic.cn/NEW1/0'));
    assert.equal(paths().filter((path) => path === '/cgi-bin/token').length, 1);
  });
}

test('dropping a refused token keeps the one that has already taken its place', () => {
  const uploader = new WechatUploader(host('SECOND'));
  uploader.dropAccessToken('FIRST');
  assert.equal(uploader.host.accessToken, 'SECOND');
  uploader.dropAccessToken('SECOND');
  assert.equal(uploader.host.accessToken, '');
  assert.ok(uploader.secrets().includes('FIRST') && uploader.secrets().includes('SECOND'));
});

test('a token kept for another API base is not sent to this one', async () => {
  reset([{ access_token: 'FOR-THIS-BASE', expires_in: 7200 }, { media_id: 'M', url: 'http://mmbiz.qpic.cn/a/0' }]);
  const uploader = new WechatUploader({ ...host('FROM-ELSEWHERE'), tokenBase: 'https://other.example.com' });
  await uploader.uploadImage(new File([new Uint8Array([1])], 'a.png', { type: 'image/png' }));
  assert.deepEqual(paths(), ['/cgi-bin/token', '/cgi-bin/material/add_material']);
  assert.equal(new URL(requests[1].url).searchParams.get('access_token'), 'FOR-THIS-BASE');
});

test('an http API base off this computer is refused before any request', async () => {
  reset([]);
  localStorage.setItem('wechatApiBase', 'http://api.example.com');
  try {
    assert.throws(() => new WechatUploader(host('OLD')), /不是 https 地址/);
  } finally {
    localStorage.removeItem('wechatApiBase');
  }
  assert.equal(requests.length, 0);
});

test('a body-image address WeChat answers with is checked before anyone keeps it', async () => {
  for (const url of ['javascript:alert(1)', 'data:text/html,<b>x</b>', '../../etc/passwd', 'http://127.0.0.1:8080/a.png',
    'https://192.168.1.2/a.png', 'http://[::1]/a.png', 'https://intranet/a.png']) {
    reset([{ url }]);
    const error = await api().uploadBodyImage({ bytes: new Uint8Array([1]), type: 'image/png', name: 'a.png' }).then(() => null, (e) => e);
    assert.ok(error instanceof PublishError && /^上传失败，图床返回的图片地址/.test(error.message), `${url}: ${error}`);
  }
});
