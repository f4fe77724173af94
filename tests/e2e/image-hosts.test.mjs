// Pictures pasted or dropped into the editor going to the writer's own image host: the
// folder beside the article (the default), and S3-compatible storage (a real s3rver
// behind a proxy that checks every V4 signature).
import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { bridgeCall, frame, launch, waitFor } from '../support/program.mjs';
import { waitForArticle } from '../support/workbench.mjs';
import { startStorage, storageAccessKeyId, storageBucket, storageSecret } from '../support/storage-server.mjs';

let app;
let driver;
let storage;

before(async () => {
  storage = await startStorage();
  app = await launch();
  driver = app.driver;
  await waitForArticle(driver);
});

after(async () => {
  await app?.stop();
  await storage?.close();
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
