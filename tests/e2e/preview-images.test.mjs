// Images across renders: an image whose markup is unchanged keeps its element, so it
// does not ask for its address again, and the article's HTML stays that of a fresh render.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, startLoopbackServer, waitFor } from '../support/program.mjs';
import { inPreview, renderArticle, waitForPreviewReady } from '../support/preview-driver.mjs';

const png = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8cfc0f01f0005000201e2215bc80000000049454e44ae426082', 'hex');

let app;
let driver;
let server;
const requests = new Map();
let laterFails = true;

before(async () => {
  server = await startLoopbackServer((request, response) => {
    requests.set(request.url, (requests.get(request.url) || 0) + 1);
    // Fails until the test lets it answer: a server that answers later.
    if (request.url.startsWith('/later') && laterFails) {
      response.writeHead(503, { 'Cache-Control': 'no-store' });
      response.end();
      return;
    }
    if (request.url.startsWith('/missing') || request.url.startsWith('/wx/down')) {
      response.writeHead(404, { 'Cache-Control': 'no-store' });
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': 'image/png', 'Cache-Control': 'no-store' });
    response.end(png);
  });
  app = await launch();
  driver = app.driver;
  await waitForPreviewReady(driver);
});

after(async () => {
  await app?.quit();
  await server?.close();
});

const countOf = (path) => requests.get(path) || 0;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The article's HTML, and that of the converter's output parsed afresh.
function articleAndFresh(text) {
  return inPreview(driver).execute(`
    const fresh = document.createElement('template');
    fresh.innerHTML = markdownParser.parse(arguments[0]);
    return { article: document.getElementById('tavrin').innerHTML, fresh: fresh.innerHTML };`, text);
}

// Settles once every image of the article has finished loading or failing.
function imagesSettled() {
  return waitFor(() => inPreview(driver).execute(
    'return [...document.querySelectorAll("#tavrin img")].every((i) => i.complete)'), 10000, 'the images');
}

test('an unchanged image keeps its element and is not requested again; a changed one is', async () => {
  // Failed images are asked for again only after a while; not within this test.
  await inPreview(driver).execute('imageRetrySchedule = createRetrySchedule({ firstDelay: 1e9 })');
  const article = (words, width) => [
    `![ok](${server.url}/ok.png) ${words}`,
    `![gone](${server.url}/missing.png)`,
    `![gone](${server.url}/missing.png){width=${width}}`,
    `<p><img src="${server.url}/missing-raw.png" alt="raw"></p>`,
    `![gone](${server.url}/missing.png) again`,
  ].join('\n\n');
  await renderArticle(driver, article('one', 1));
  await imagesSettled();
  await inPreview(driver).execute('window.firstImages = [...document.querySelectorAll("#tavrin img")]');
  // The engine may ask for an address that may not be stored once more a little later,
  // whatever the page does: count once the requests have stopped.
  const counts = () => ({ ok: countOf('/ok.png'), missing: countOf('/missing.png'), raw: countOf('/missing-raw.png') });
  let before = counts();
  for (let quiet = 0; quiet < 3;) {
    await sleep(250);
    const now = counts();
    quiet = JSON.stringify(now) === JSON.stringify(before) ? quiet + 1 : 0;
    before = now;
  }
  assert.ok(before.ok >= 1 && before.missing >= 3 && before.raw >= 1, JSON.stringify(before));

  for (const words of ['two', 'three', 'four']) {
    const text = article(words, 1);
    await renderArticle(driver, text);
    await imagesSettled();
    const { article: html, fresh } = await articleAndFresh(text);
    assert.equal(html, fresh);
  }
  assert.deepEqual(counts(), before);
  assert.equal(await inPreview(driver).execute(
    'const now = [...document.querySelectorAll("#tavrin img")]; return now.length === firstImages.length && now.every((i, n) => i === firstImages[n])'), true);

  // Another width is another image: only that one is made and requested anew.
  await renderArticle(driver, article('four', 2));
  await imagesSettled();
  assert.deepEqual(await inPreview(driver).execute(
    'return [...document.querySelectorAll("#tavrin img")].map((i) => firstImages.includes(i))'), [true, true, false, true, true]);
  assert.deepEqual({ ok: countOf('/ok.png'), raw: countOf('/missing-raw.png') }, { ok: before.ok, raw: before.raw });
  assert.ok(countOf('/missing.png') > before.missing);
});

test('a WeChat-hosted image carried over ends as a fresh render leaves it', async () => {
  await driver.executeScript('localStorage.setItem("wechatImageCdnPrefix", arguments[0])', `${server.url}/wx`);
  try {
    const address = `${server.url}/wx/a.png`;
    const state = () => waitFor(async () => {
      const list = await inPreview(driver).execute(
        'return [...document.querySelectorAll("#tavrin img")].map((i) => ({ src: i.getAttribute("src"), dataSrc: i.getAttribute("data-src") }))');
      return list.every((i) => i.src.startsWith('data:')) ? list : null;
    }, 10000, 'the downloaded image');
    const expected = [{ src: `data:image/png;base64,${png.toString('base64')}`, dataSrc: address }];
    await renderArticle(driver, `![w](${address}) one`);
    assert.deepEqual(await state(), expected);
    await inPreview(driver).execute('window.firstWechat = document.querySelector("#tavrin img")');
    await renderArticle(driver, `![w](${address}) two`);
    assert.deepEqual(await state(), expected);
    assert.equal(await inPreview(driver).execute('return document.querySelector("#tavrin img") === firstWechat'), true);
    const reverted = await inPreview(driver).execute(`
      const copy = document.getElementById('tavrin').cloneNode(true);
      revertImages(copy);
      return copy.innerHTML;`);
    assert.equal(reverted, `<p><img src="${address}" alt="w" title="w" data-src="${address}"> two</p>\n`);
  } finally {
    await driver.executeScript('localStorage.removeItem("wechatImageCdnPrefix")');
  }
});

test('a failed image is asked for again on later renders, less and less often, until it loads', async () => {
  await inPreview(driver).execute('imageRetrySchedule = createRetrySchedule({ firstDelay: 1000, maxDelay: 8000 })');
  const address = `${server.url}/later.png`;
  const text = (words) => `![later](${address}) ${words}`;
  const loaded = () => inPreview(driver).execute('return document.querySelector("#tavrin img").naturalWidth > 0');
  await renderArticle(driver, text('one'));
  // The engine may ask more than once per load; count once its requests are done.
  const settledCount = async () => {
    await imagesSettled();
    await sleep(300);
    return countOf('/later.png');
  };
  const first = await settledCount();
  assert.ok(first >= 1);
  // Seen failing at this render; asked for again only once the delay has passed.
  await renderArticle(driver, text('two'));
  await renderArticle(driver, text('three'));
  assert.equal(await settledCount(), first);
  await sleep(1100);
  await renderArticle(driver, text('four'));
  const second = await settledCount();
  assert.ok(second > first);
  assert.equal(await loaded(), false);
  // The next delay is twice as long: a render before it asks for nothing.
  await renderArticle(driver, text('five'));
  assert.equal(await settledCount(), second);
  laterFails = false;
  await sleep(2100);
  await renderArticle(driver, text('six'));
  await waitFor(loaded, 10000, 'the image to load');
  const { article: html, fresh } = await articleAndFresh(text('six'));
  assert.equal(html, fresh);
});

test('a WeChat-hosted image whose download failed is downloaded again only after a while', async () => {
  await inPreview(driver).execute('imageRetrySchedule = createRetrySchedule({ firstDelay: 1000, maxDelay: 8000 })');
  await driver.executeScript('localStorage.setItem("wechatImageCdnPrefix", arguments[0])', `${server.url}/wx`);
  try {
    const text = (words) => `![w](${server.url}/wx/down.png) ${words}`;
    const failedDownloads = async (atLeast) => {
      await waitFor(() => countOf('/wx/down.png') >= atLeast, 10000, 'the download');
      await sleep(300);
      return countOf('/wx/down.png');
    };
    await renderArticle(driver, text('one'));
    const first = await failedDownloads(1);
    // Typing on at once asks the host for nothing more.
    for (const words of ['two', 'three', 'four']) await renderArticle(driver, text(words));
    await sleep(300);
    assert.equal(countOf('/wx/down.png'), first);
    await sleep(1100);
    await renderArticle(driver, text('five'));
    assert.equal(await failedDownloads(first + 1), first + 1);
  } finally {
    await driver.executeScript('localStorage.removeItem("wechatImageCdnPrefix")');
  }
});
