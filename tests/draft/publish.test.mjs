// The steps of a publish against stand-ins for WeChat and data.db: each picture uploaded
// once, at most four at a time; later publishes reuse what was kept; a draft or cover
// WeChat no longer knows is made anew; a failure keeps what was already uploaded.
import test from 'node:test';
import assert from 'node:assert/strict';
import { PublishCancelled, publishDraft, runLimited, uploadConcurrency } from '../../web/draft/publish.js';
import { PublishError, WechatApiError } from '../../web/wechat/errors.js';

const tick = () => new Promise((resolve) => setTimeout(resolve, 1));

function fakeWechat() {
  const wechat = { calls: [], inFlight: 0, mostInFlight: 0, drafts: new Map(), covers: new Set(), n: 0 };
  const unknown = (endpoint) => new WechatApiError(endpoint, 40007, 'invalid media_id');
  wechat.api = {
    prepare: async () => { wechat.calls.push('token'); },
    async uploadBodyImage(file) {
      wechat.calls.push(`image ${file.name}`);
      wechat.inFlight += 1;
      wechat.mostInFlight = Math.max(wechat.mostInFlight, wechat.inFlight);
      await tick();
      wechat.inFlight -= 1;
      if (wechat.refuse?.(file)) throw new WechatApiError('/cgi-bin/media/uploadimg', 40009, 'invalid image size');
      return `https://mmbiz.qpic.cn/${file.name}`;
    },
    async addCover(file) {
      wechat.calls.push(`cover ${file.name}`);
      const id = `C${++wechat.n}`;
      wechat.covers.add(id);
      return id;
    },
    async addDraft(article) {
      wechat.calls.push('add');
      if (!wechat.covers.has(article.thumb_media_id)) throw unknown('/cgi-bin/draft/add');
      const id = `D${++wechat.n}`;
      wechat.drafts.set(id, { ...article, updateTime: Math.floor(Date.now() / 1000) });
      // The draft is made, but its answer comes too late.
      if (wechat.late) throw Object.assign(new PublishError('公众号的服务器在 60 秒内没有回答'), { timedOut: true });
      return id;
    },
    async recentDrafts() {
      wechat.calls.push('list');
      return [...wechat.drafts].reverse().map(([mediaId, draft]) => ({
        mediaId, title: draft.title, thumbMediaId: draft.thumb_media_id, updateTime: draft.updateTime ?? 0,
      }));
    },
    async updateDraft(id, article) {
      wechat.calls.push(`update ${id}`);
      if (!wechat.drafts.has(id) || !wechat.covers.has(article.thumb_media_id)) throw unknown('/cgi-bin/draft/update');
      wechat.drafts.set(id, { ...article, updateTime: Math.floor(Date.now() / 1000) });
    },
  };
  return wechat;
}

function fakeStore() {
  const maps = { images: new Map(), covers: new Map(), drafts: new Map(), pending: new Map() };
  const get = (map) => async (key) => map.get(key) ?? null;
  const keep = (map) => async (key, value) => { map.set(key, value); };
  const forget = (map) => async (key) => { map.delete(key); };
  return {
    maps,
    imageUrl: get(maps.images), keepImageUrl: keep(maps.images),
    coverId: get(maps.covers), keepCoverId: keep(maps.covers), forgetCoverId: forget(maps.covers),
    draftId: get(maps.drafts), keepDraftId: keep(maps.drafts), forgetDraftId: forget(maps.drafts),
    forgetImageUrl: forget(maps.images),
    pendingAdd: get(maps.pending), keepPendingAdd: keep(maps.pending), forgetPendingAdd: forget(maps.pending),
  };
}

// Pictures by address; the "bytes" are the text, so equal pictures share a hash.
const pictures = {
  'file:///a.png': 'A', 'file:///b.webp': 'B', 'data:image/png;base64,QQ==': 'A', 'https://web.test/c.jpg': 'C',
  'cover.png': 'K', 'file:///d.png': 'D', 'file:///e.png': 'E', 'file:///f.png': 'F',
};
const imageTags = (addresses) => addresses.map((address) => `<img src="${address}">`).join('');

function services(wechat, store, overrides = {}) {
  return {
    api: wechat.api,
    store,
    needsUpload: (address) => !address.startsWith('https://mmbiz.qpic.cn/'),
    placeOf: (address) => ({ line: Object.keys(pictures).indexOf(address), written: address.replace('file:///', '') }),
    readImage: async (address) => {
      if (!(address in pictures)) throw new Error('HTTP 404');
      return { bytes: pictures[address], type: 'image/png' };
    },
    hash: async (bytes) => `hash-${bytes}`,
    fitBodyImage: async (image) => ({ bytes: image.bytes, type: 'image/png', name: `${image.bytes}.png` }),
    fitCover: async (image) => ({ bytes: image.bytes, type: 'image/png', name: `${image.bytes}.png` }),
    ...overrides,
  };
}

const fields = { title: 'T', author: 'W', digest: '', source: '', cover: 'cover.png' };
const input = (addresses) => ({
  html: `<section>${imageTags(addresses)}<img src="https://mmbiz.qpic.cn/kept"></section>`,
  fields, comments: true, articleKey: 'file:/notes/a.md',
});
const body = ['file:///a.png', 'file:///b.webp', 'data:image/png;base64,QQ==', 'https://web.test/c.jpg'];

test('a first publish uploads each picture once, the cover, and adds the draft with the addresses replaced', async () => {
  const wechat = fakeWechat();
  const store = fakeStore();
  const steps = [];
  const result = await publishDraft(input(body), services(wechat, store), (step) => steps.push(step));
  assert.deepEqual(result, { mediaId: 'D2', updated: false, replaced: false, uploaded: 4 });
  assert.deepEqual(wechat.calls.filter((call) => call.startsWith('image')).sort(), ['image A.png', 'image B.png', 'image C.png']);
  assert.deepEqual(steps.filter((step) => !step.startsWith('上传图片 ')), ['获取凭证', '上传封面', '保存草稿']);
  assert.deepEqual(steps.filter((step) => step.startsWith('上传图片 ')).at(-1), '上传图片 4 / 4');
  const article = wechat.drafts.get('D2');
  assert.equal(article.content, '<section><img src="https://mmbiz.qpic.cn/A.png"><img src="https://mmbiz.qpic.cn/B.png">'
    + '<img src="https://mmbiz.qpic.cn/A.png"><img src="https://mmbiz.qpic.cn/C.png"><img src="https://mmbiz.qpic.cn/kept"></section>');
  assert.deepEqual({ ...article, content: undefined, updateTime: undefined }, {
    title: 'T', author: 'W', content: undefined, thumb_media_id: 'C1', need_open_comment: 1, only_fans_can_comment: 0, updateTime: undefined,
  });
  assert.equal(store.maps.drafts.get('file:/notes/a.md'), 'D2');
});

test('publishing again uploads nothing and updates the draft; a draft gone from the box is added anew', async () => {
  const wechat = fakeWechat();
  const store = fakeStore();
  await publishDraft(input(body), services(wechat, store));
  wechat.calls.length = 0;
  assert.deepEqual(await publishDraft(input(body), services(wechat, store)), { mediaId: 'D2', updated: true, replaced: false, uploaded: 0 });
  assert.deepEqual(wechat.calls, ['token', 'update D2']);

  wechat.drafts.clear();
  wechat.calls.length = 0;
  assert.deepEqual(await publishDraft(input(body), services(wechat, store)), { mediaId: 'D3', updated: false, replaced: true, uploaded: 0 });
  assert.deepEqual(wechat.calls, ['token', 'update D2', 'add']);
  assert.equal(store.maps.drafts.get('file:/notes/a.md'), 'D3');
});

test('a kept cover that WeChat no longer knows is uploaded again, and the same draft updated', async () => {
  const wechat = fakeWechat();
  const store = fakeStore();
  await publishDraft(input(body), services(wechat, store));
  wechat.covers.clear();
  wechat.calls.length = 0;
  const result = await publishDraft(input(body), services(wechat, store));
  assert.deepEqual(result, { mediaId: 'D2', updated: true, replaced: false, uploaded: 1 });
  assert.deepEqual(wechat.calls, ['token', 'update D2', 'add', 'cover K.png', 'update D2']);
  assert.equal(wechat.drafts.size, 1);
});

test('a kept cover gone before any draft was made is uploaded again for the new draft', async () => {
  const wechat = fakeWechat();
  const store = fakeStore();
  store.maps.covers.set('hash-K', 'C-old');
  const result = await publishDraft(input([]), services(wechat, store));
  assert.deepEqual(result, { mediaId: 'D2', updated: false, replaced: false, uploaded: 1 });
  assert.deepEqual(wechat.calls, ['token', 'add', 'cover K.png', 'add']);
});

test('at most four pictures are uploaded at once', async () => {
  const wechat = fakeWechat();
  const many = Array.from({ length: 11 }, (_, i) => `data:image/png;base64,${i}`);
  await publishDraft(input(many), services(wechat, fakeStore(), {
    readImage: async (address) => ({ bytes: address.slice(-2), type: 'image/png' }),
  }));
  assert.equal(wechat.mostInFlight, uploadConcurrency);
  assert.equal(wechat.calls.filter((call) => call.startsWith('image')).length, 11);
});

test('a picture that cannot be read fails with its line; what was uploaded is kept for the next publish', async () => {
  const wechat = fakeWechat();
  const store = fakeStore();
  const addresses = ['file:///d.png', 'file:///e.png', 'file:///missing.png', 'file:///f.png'];
  await assert.rejects(publishDraft(input(addresses), services(wechat, store, {
    placeOf: (address) => (address === 'file:///missing.png' ? { line: 6, written: 'missing.png' } : null),
  })), (error) => error instanceof PublishError && error.message === '第 7 行的图片 missing.png 无法读取：HTTP 404');
  assert.deepEqual(wechat.drafts.size, 0);
  const kept = [...store.maps.images.keys()];
  assert.ok(kept.length >= 2 && kept.every((hash) => ['hash-D', 'hash-E', 'hash-F'].includes(hash)), kept.join());

  wechat.calls.length = 0;
  await publishDraft(input(addresses.filter((a) => !a.includes('missing'))), services(wechat, store));
  const again = wechat.calls.filter((call) => call.startsWith('image')).map((call) => call.slice(6, 7));
  assert.deepEqual(again.sort(), ['D', 'E', 'F'].filter((name) => !kept.includes(`hash-${name}`)));
});

test('a picture that cannot be made to fit, and a refusal of WeChat, end the publish', async () => {
  const tooBig = services(fakeWechat(), fakeStore(), { fitBodyImage: async () => { throw new PublishError('缩小后仍超过 1 MB'); } });
  await assert.rejects(publishDraft(input(['file:///a.png']), tooBig),
    { message: '第 1 行的图片 a.png 无法转成公众号接受的图片：缩小后仍超过 1 MB' });
  const wechat = fakeWechat();
  wechat.refuse = () => true;
  await assert.rejects(publishDraft(input(['file:///a.png']), services(wechat, fakeStore())), { code: 40009 });
});

test('runLimited stops starting work after a failure and throws it once the rest settled', async () => {
  const started = [];
  await assert.rejects(runLimited([1, 2, 3, 4, 5, 6], 2, async (n) => {
    started.push(n);
    await tick();
    if (n === 2) throw new Error('two');
  }), { message: 'two' });
  assert.deepEqual(started, [1, 2, 3]);
});

test('a draft whose adding timed out is looked up by the next publish and updated, not added twice', async () => {
  const wechat = fakeWechat();
  const store = fakeStore();
  wechat.late = true;
  await assert.rejects(publishDraft(input(body), services(wechat, store)), (error) => error.timedOut === true);
  assert.equal(wechat.drafts.size, 1);
  wechat.late = false;
  wechat.calls.length = 0;
  const result = await publishDraft(input(body), services(wechat, store));
  assert.deepEqual(result, { mediaId: 'D2', updated: true, replaced: false, uploaded: 0 });
  assert.deepEqual(wechat.calls, ['token', 'list', 'update D2']);
  assert.equal(wechat.drafts.size, 1);
  assert.equal(store.maps.pending.size, 0);
});

test('a kept image address WeChat refuses (45166) is forgotten, the picture uploaded again and the draft saved once more', async () => {
  const wechat = fakeWechat();
  const store = fakeStore();
  store.maps.images.set('hash-A', 'https://mmbiz.qpic.cn/removed-A');
  const refusing = { ...wechat.api, async addDraft(article) {
    if (article.content.includes('removed-A')) {
      wechat.calls.push('add refused');
      throw new WechatApiError('/cgi-bin/draft/add', 45166, 'invalid content hint');
    }
    return wechat.api.addDraft(article);
  } };
  const result = await publishDraft(input(['file:///a.png', 'file:///b.webp']), { ...services(wechat, store), api: refusing });
  assert.equal(result.updated, false);
  assert.equal(store.maps.images.get('hash-A'), 'https://mmbiz.qpic.cn/A.png');
  assert.deepEqual(wechat.calls.filter((call) => call.startsWith('image') || call.startsWith('add')).sort(),
    ['add', 'add refused', 'image A.png', 'image B.png']);
  assert.match([...wechat.drafts.values()][0].content, /A\.png.*B\.png/);

  // Refused again with fresh uploads only: that is the writer's to read.
  const always = { ...wechat.api, addDraft: async () => { throw new WechatApiError('/cgi-bin/draft/add', 45166, 'invalid content hint'); } };
  wechat.calls.length = 0;
  await assert.rejects(publishDraft(input(['file:///d.png']), { ...services(wechat, fakeStore()), api: always }), { code: 45166 });
  assert.deepEqual(wechat.calls.filter((call) => call.startsWith('image')), ['image D.png']);
});

test('a publish asked to stop ends before its next step; what was uploaded is kept', async () => {
  const wechat = fakeWechat();
  const store = fakeStore();
  let images = 0;
  const stopAfterTwo = services(wechat, store, {
    cancelled: () => images >= 2,
    fitBodyImage: async (image) => { images += 1; return { bytes: image.bytes, type: 'image/png', name: `${image.bytes}.png` }; },
  });
  const many = ['file:///d.png', 'file:///e.png', 'file:///f.png', 'file:///a.png', 'file:///b.webp'];
  await assert.rejects(publishDraft(input(many), { ...stopAfterTwo, api: { ...wechat.api } }), PublishCancelled);
  assert.equal(wechat.drafts.size, 0);
  assert.ok(!wechat.calls.some((call) => call.startsWith('cover') || call === 'add'), wechat.calls.join());
  assert.ok(store.maps.images.size >= 2 && store.maps.images.size <= 4, String(store.maps.images.size));

  const before = services(fakeWechat(), fakeStore(), { cancelled: () => true });
  await assert.rejects(publishDraft(input(body), before), PublishCancelled);
});
