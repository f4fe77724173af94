// Pictures an article names on the web are downloaded for an upload or a publish only
// from the public internet: an address on this computer is refused before anything is
// asked of it, by name as by number, while the writer's own services (here the WeChat
// stand-in, on loopback too) are reached as ever. The program runs without the test
// switch that lets the other tests serve web pictures from loopback.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { frame, startLoopbackServer, waitFor } from '../support/program.mjs';
import { endWithWechat, launchWithWechat, storeImageHost } from '../support/wechat-server.mjs';
import { editorText } from '../support/workbench.mjs';
import { publishThroughDialog } from '../support/draft-dialog.mjs';
import { encodePng } from '../support/png.mjs';

let session;
let app;
let driver;
let wechat;
let pictures;
const asked = [];

before(async () => {
  const png = encodePng(2, 2, () => Buffer.from([255, 0, 0, 255, 0, 0, 255, 255]));
  pictures = await startLoopbackServer((request, response) => {
    if (request.headers['user-agent'] === 'Tavrin') asked.push(request.url);
    response.writeHead(200, { 'Content-Type': 'image/png' });
    response.end(png);
  });
  session = await launchWithWechat({ loopbackPictures: false });
  ({ app, wechat } = session);
  driver = app.driver;
  await storeImageHost(driver, { accessToken: '', expireTime: 0, isEnabled: true });
  await driver.executeScript('draftCallTimeoutMs = 5000');
});

after(async () => {
  await endWithWechat(session);
  await pictures?.close();
});

async function showText(text) {
  await frame(driver, 'leftFrame').execute('setContent(arguments[0])', text);
  await waitFor(async () => (await editorText(driver)) === text, 5000, 'the text');
}

const byName = () => pictures.url.replace('127.0.0.1', 'localhost');

for (const [name, address, refusal] of [
  ['by number', () => `${pictures.url}/a.png`, /这个网址指向本机或内网（127\.0\.0\.1 → 127\.0\.0\.1），为安全起见不下载$/],
  ['by a name', () => `${byName()}/b.png`, /这个网址指向本机或内网（localhost → (127\.0\.0\.1|::1)），为安全起见不下载$/],
]) {
  test(`a publish refuses a web picture on this computer ${name} and reads nothing from it`, async () => {
    await showText(`---\ntitle: 本机图片\n---\n\n![x](${address()})\n`);
    await storeImageHost(driver, { accessToken: '', expireTime: 0, isEnabled: true });
    wechat.requests.length = 0;
    const state = await publishThroughDialog(driver);
    assert.match(state.progress, /^发布失败：第 5 行的图片 /);
    assert.match(state.progress, refusal);
    // The token came from the writer's own service, on loopback as well.
    assert.deepEqual(wechat.requests.map((request) => request.path), ['/cgi-bin/token']);
    assert.deepEqual(asked, []);
  });
}

test('"上传全部图片" refuses it too, and leaves the text as it was', async () => {
  const text = `# 本机图片\n\n![x](${pictures.url}/c.png)\n`;
  await showText(text);
  await waitFor(() => driver.executeScript(
    'return preflightResult && preflightResult.markdown === arguments[0]', text), 30000, 'the pre-flight check');
  if (await driver.executeScript('return document.getElementById("preflightPanel").hidden')) {
    await driver.findElement({ id: 'preflightStatus' }).click();
  }
  const before = app.messages().length;
  await driver.findElement({ id: 'uploadAllImagesButton' }).click();
  const report = await waitFor(() => app.messages().slice(before).find((m) => m.title === '上传全部图片'), 10000, 'the report');
  assert.match(report.text, /^1 张图片上传失败：\n第 3 行 .*c\.png：这个网址指向本机或内网（127\.0\.0\.1 → 127\.0\.0\.1），为安全起见不下载$/);
  assert.equal(await editorText(driver), text);
  assert.deepEqual(asked, []);
});
