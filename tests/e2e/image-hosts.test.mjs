// Pictures pasted or dropped into the editor going to the writer's own image host: the
// folder beside the article (the default), S3-compatible storage (a real s3rver behind
// a proxy that checks every V4 signature), a GitHub contents API stand-in and the
// writer's own upload command.
import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { bridgeCall, frame, launch, startLoopbackServer, waitFor } from '../support/program.mjs';
import { waitForArticle } from '../support/workbench.mjs';
import { gitBlobSha, githubRepository, githubToken, startGithub } from '../support/github-server.mjs';
import { startStorage, storageAccessKeyId, storageBucket, storageSecret } from '../support/storage-server.mjs';

let app;
let driver;
let storage;
let github;

before(async () => {
  storage = await startStorage();
  github = await startGithub();
  // "上传全部图片" downloads WeChat-hosted pictures from a stand-in on loopback.
  app = await launch({ env: { TAVRIN_TEST_ALLOW_LOOPBACK_PICTURES: '1' } });
  driver = app.driver;
  await waitForArticle(driver);
});

after(async () => {
  await app?.stop();
  await storage?.close();
  await github?.close();
});

beforeEach(() => storage.reset());

const editor = () => frame(driver, 'leftFrame');
const settings = () => frame(driver, 'settingsFrame');

const png = Buffer.concat([Buffer.from('89504e470d0a1a0a0000000d49484452', 'hex'), crypto.randomBytes(64)]);
const jpeg = Buffer.concat([Buffer.from('ffd8ffe000104a464946', 'hex'), crypto.randomBytes(64)]);
const hash12 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 12);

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

function dropFile(bytes, name, type, at) {
  return editor().execute(`${fileScript}
    const place = editor.charCoords(arguments[3], 'window');
    const target = document.elementFromPoint(place.left + 1, (place.top + place.bottom) / 2);
    target.dispatchEvent(new DragEvent('drop', {
      dataTransfer: transfer, bubbles: true, cancelable: true,
      clientX: place.left + 1, clientY: (place.top + place.bottom) / 2,
    }));`, [...bytes], name, type, at);
}

const editorText = () => editor().execute('return editor.getValue()');

async function setText(text) {
  await editor().execute('setContent(arguments[0]); editor.focus(); editor.setCursor(editor.lastLine(), 1e9);', text);
}

function waitForText(test, what) {
  return waitFor(async () => {
    const text = await editorText();
    return test(text) ? text : null;
  }, 15000, what);
}

function waitForMessage(count) {
  return waitFor(() => (app.messages().length >= count ? app.messages()[count - 1] : null), 15000, 'a message box');
}

function chooseHost(choice) {
  return driver.executeScript('localStorage.setItem("imageHostChoice", JSON.stringify(arguments[0]))', choice);
}

const s3Choice = () => ({
  kind: 's3',
  s3: {
    provider: 'minio', endpoint: storage.url, region: 'us-east-1', bucket: storageBucket,
    accessKeyId: storageAccessKeyId, pathTemplate: 'images/{hash}.{ext}', publicBase: '', pathStyle: true,
  },
});

async function storeSecret(secret) {
  const stored = await bridgeCall(driver, 'storeSecret', 's3.secretAccessKey', secret);
  assert.ok(stored.ok, JSON.stringify(stored));
}

test('by default a picture pasted into an unsaved article waits in the data folder and moves beside the file on Save As', async () => {
  await setText('start ');
  await pasteFile(png, 'shot.png', 'image/png');
  const kept = path.join(app.dataDir, 'pictures', `${hash12(png)}.png`);
  await waitForText((text) => text === `start ![](${kept})`, 'the link to the data folder');
  assert.deepEqual(fs.readFileSync(kept), png);

  const folder = fs.mkdtempSync(path.join(app.runDir, 'post-'));
  const file = path.join(folder, 'post.md');
  app.setDialogs([{ path: file }]);
  await driver.executeScript('saveArticleAs()');
  const link = `assets/${hash12(png)}.png`;
  await waitFor(() => fs.existsSync(file) && fs.readFileSync(file, 'utf8') === `start ![](${link})`, 15000, 'the saved file');
  assert.deepEqual(fs.readFileSync(path.join(folder, link)), png);
  assert.equal(fs.existsSync(kept), false);
  await waitForText((text) => text === `start ![](${link})`, 'the rewritten link in the editor');

  // Now that the article has a file, the next picture goes straight beside it; one of
  // the same name but other bytes already there is left alone.
  fs.writeFileSync(path.join(folder, 'assets', `${hash12(jpeg)}.jpg`), 'not this picture');
  await setText('x ');
  await pasteFile(jpeg, 'photo.jpg', 'image/jpeg');
  await waitForText((text) => text === `x ![](assets/${hash12(jpeg)}-1.jpg)`, 'the relative link');
  assert.deepEqual(fs.readFileSync(path.join(folder, 'assets', `${hash12(jpeg)}-1.jpg`)), jpeg);
  assert.equal(fs.readFileSync(path.join(folder, 'assets', `${hash12(jpeg)}.jpg`), 'utf8'), 'not this picture');
});

test('pasted and dropped pictures go to S3 storage, signed, once each', async () => {
  await chooseHost(s3Choice());
  await storeSecret(storageSecret);
  await setText('a ');
  await pasteFile(png, 'shot.png', 'image/png');
  const pngKey = `images/${hash12(png)}.png`;
  await waitForText((text) => text === `a ![](${storage.url}/${storageBucket}/${pngKey})`, 'the S3 link');
  const stored = await storage.object(pngKey);
  assert.deepEqual([stored.status, stored.type, stored.cacheControl], [200, 'image/png', 'public, max-age=31536000, immutable']);
  assert.deepEqual(stored.bytes, png);
  assert.equal(storage.puts().length, 1);
  assert.match(storage.puts()[0].headers.authorization, /^AWS4-HMAC-SHA256 Credential=S3RVER\//);

  // The same picture again: its address from data.db, no second PUT.
  await setText('b ');
  await pasteFile(png, 'again.png', 'image/png');
  await waitForText((text) => text === `b ![](${storage.url}/${storageBucket}/${pngKey})`, 'the same link');
  assert.equal(storage.puts().length, 1);

  await setText('one\ntwo');
  await dropFile(jpeg, 'photo.jpg', 'image/jpeg', { line: 1, ch: 0 });
  const jpegKey = `images/${hash12(jpeg)}.jpg`;
  await waitForText((text) => text === `one\n![](${storage.url}/${storageBucket}/${jpegKey})two`, 'the dropped link');
  const dropped = await storage.object(jpegKey);
  assert.deepEqual([dropped.type, dropped.bytes], ['image/jpeg', jpeg]);
  assert.deepEqual(app.messages(), []);
});

test('a wrong secret fails with the storage\'s own code, leaves the text, and never shows the secret', async () => {
  await chooseHost(s3Choice());
  const wrong = 'wrong-secret-0123456789';
  await storeSecret(wrong);
  const fresh = Buffer.concat([png, crypto.randomBytes(8)]);
  await setText('kept');
  const before = app.messages().length;
  await pasteFile(fresh, 'x.png', 'image/png');
  const message = await waitForMessage(before + 1);
  assert.match(message.text, /^Error: 上传失败：SignatureDoesNotMatch: The request signature we calculated/);
  assert.ok(!message.text.includes(wrong));
  assert.equal(await editorText(), 'kept');
  assert.ok(!fs.readFileSync(app.logFile, 'utf8').includes(wrong));
  const local = await driver.executeScript('return JSON.stringify(Object.assign({}, localStorage))');
  assert.ok(!local.includes(wrong));
});

async function testConnectionWith(secret) {
  await settings().execute(`
    const [endpoint, bucket, accessKeyId, secret] = arguments;
    document.getElementById('imageHostKind').value = 's3';
    document.getElementById('s3Endpoint').value = endpoint;
    document.getElementById('s3Bucket').value = bucket;
    document.getElementById('s3AccessKeyId').value = accessKeyId;
    document.getElementById('s3SecretAccessKey').value = secret;
    document.getElementById('s3PathStyle').classList.add('on');
    document.getElementById('s3TestResult').textContent = '';
    document.getElementById('s3Test').click();`, storage.url, storageBucket, storageAccessKeyId, secret);
  return waitFor(async () => {
    const text = await settings().execute('return document.getElementById("s3TestResult").textContent');
    return text && text !== '正在连接…' ? text : null;
  }, 15000, 'the test result');
}

test('"测试连接" writes and deletes a small object, or says the storage\'s error', async () => {
  await settings().execute('return uploadPaneLoaded');
  assert.equal(await testConnectionWith(storageSecret), '连接成功');
  assert.deepEqual(storage.requests.map((r) => r.method), ['PUT', 'DELETE']);
  assert.match(await testConnectionWith('not-the-secret'), /^SignatureDoesNotMatch: /);
});

test('GitHub: the picture is committed with the token, and one already there with the same bytes counts', async () => {
  await chooseHost({
    kind: 'github',
    github: { repository: githubRepository, branch: 'main', pathTemplate: 'img/{hash}.{ext}', access: 'raw', apiBase: github.url },
  });
  assert.ok((await bridgeCall(driver, 'storeSecret', 'github.token', githubToken)).ok);
  const picture = Buffer.concat([png, crypto.randomBytes(4)]);
  const key = `img/${hash12(picture)}.png`;
  // Put there by an earlier run whose record was lost: same bytes, so no error.
  github.files.set(key, picture);
  await setText('g ');
  await pasteFile(picture, 'g.png', 'image/png');
  await waitForText((text) => text === `g ![](https://raw.githubusercontent.com/${githubRepository}/main/${key})`, 'the GitHub link');
  assert.deepEqual(github.requests.map((r) => r.method), ['PUT', 'GET']);

  // Another picture at a path taken by other bytes: GitHub's message, text unchanged.
  const other = Buffer.concat([png, crypto.randomBytes(4)]);
  github.files.set(`img/${hash12(other)}.png`, Buffer.from('other'));
  await setText('kept');
  const before = app.messages().length;
  await pasteFile(other, 'o.png', 'image/png');
  const message = await waitForMessage(before + 1);
  assert.match(message.text, /^Error: 上传失败：Invalid request\./);
  assert.ok(!message.text.includes(githubToken));
  assert.equal(await editorText(), 'kept');
  assert.ok(github.requests.every((r) => r.authorization === `Bearer ${githubToken}`));
  assert.equal(gitBlobSha(github.files.get(key)), gitBlobSha(picture));
});

const commandScript = path.resolve('tests/e2e/fixtures/upload-command.sh');

test('a custom command: its last line is the address; a failure, or no address, says what it printed', async () => {
  const cases = [
    { mode: 'success', expect: (bytes) => `https://img.example.test/${hash12(bytes)}.png` },
    { mode: 'fail', message: /^Error: 上传失败：自定义命令失败（退出码 3）：error: quota exceeded for this bucket$/ },
    { mode: 'garbage', message: /^Error: 上传失败：自定义命令没有输出 http\(s\) 地址：done!$/ },
  ];
  for (const { mode, expect, message } of cases) {
    await chooseHost({ kind: 'command', command: { line: `sh '${commandScript}' ${mode}` } });
    const picture = Buffer.concat([png, crypto.randomBytes(4)]);
    await setText('c ');
    const before = app.messages().length;
    await pasteFile(picture, 'c.png', 'image/png');
    if (expect) {
      await waitForText((text) => text === `c ![](${expect(picture)})`, `the ${mode} link`);
    } else {
      assert.match((await waitForMessage(before + 1)).text, message, mode);
      assert.equal(await editorText(), 'c ');
    }
  }
});

test('on Zhihu, local and WeChat-hosted pictures are flagged and "上传全部图片" moves them to S3', async () => {
  await chooseHost(s3Choice());
  await storeSecret(storageSecret);
  const local = Buffer.concat([png, crypto.randomBytes(6)]);
  const fromWechat = Buffer.concat([jpeg, crypto.randomBytes(6)]);
  const folder = fs.mkdtempSync(path.join(app.runDir, 'zhihu-'));
  const localPath = path.join(folder, 'local.png');
  fs.writeFileSync(localPath, local);
  // WeChat's image host, on the loopback interface.
  const wechatCdn = await startLoopbackServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'image/jpeg' });
    response.end(fromWechat);
  });
  try {
    await driver.executeScript('localStorage.setItem("wechatImageCdnPrefix", arguments[0])', wechatCdn.url);
    await driver.findElement({ id: 'zhihu-button' }).click();
    const text = `# T\n\n![a](${localPath})\n\n![b](${wechatCdn.url}/mmbiz_jpg/1/0)\n\n![c](https://example.com/c.png)\n`;
    await editor().execute('setContent(arguments[0])', text);
    const result = await waitFor(() => driver.executeScript(
      'return preflightResult && preflightResult.markdown === arguments[0] ? preflightResult : null', text), 20000, 'the picture check');
    assert.deepEqual(result.findings.map((f) => f.message), ['图片在本地，粘贴到知乎后无法显示', '微信图片地址在其他平台无法显示']);
    if (await driver.executeScript('return document.getElementById("preflightPanel").hidden')) {
      await driver.findElement({ id: 'preflightStatus' }).click();
    }
    await driver.findElement({ id: 'uploadAllImagesButton' }).click();
    const base = `${storage.url}/${storageBucket}/images`;
    const expected = `# T\n\n![a](${base}/${hash12(local)}.png)\n\n![b](${base}/${hash12(fromWechat)}.jpg)\n\n![c](https://example.com/c.png)\n`;
    await waitForText((value) => value === expected, 'the S3 addresses');
    assert.deepEqual((await storage.object(`images/${hash12(fromWechat)}.jpg`)).bytes, fromWechat);
    assert.deepEqual((await storage.object(`images/${hash12(local)}.png`)).bytes, local);
  } finally {
    await driver.findElement({ id: 'gzh-button' }).click();
    await wechatCdn.close();
  }
});
