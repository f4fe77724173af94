#!/usr/bin/env node
// The writer's own image host, against the loopback S3 stack of the tests (s3rver behind
// the signature-checking proxy): time from the paste of a 2 MB screenshot to its link in
// the editor, and of "上传全部图片" on Zhihu for 20 local pictures (four at a time).
//
//   tests/e2e/run.sh bench/image-hosts.mjs      (IMAGES=… to vary)
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';
import { bridgeCall, frame, launch, waitFor } from '../tests/support/program.mjs';
import { encodePng } from '../tests/support/png.mjs';
import { startStorage, storageAccessKeyId, storageBucket, storageSecret } from '../tests/support/storage-server.mjs';
import { waitForArticle } from '../tests/support/workbench.mjs';

const imageCount = Number(process.env.IMAGES || 20);

function noisePng(width, height) {
  return encodePng(width, height, () => crypto.randomBytes(width * 4));
}

const storage = await startStorage();
const app = await launch();
try {
  const { driver } = app;
  await waitForArticle(driver);
  const editor = frame(driver, 'leftFrame');
  const editorText = () => editor.execute('return editor.getValue()');
  await driver.executeScript('localStorage.setItem("imageHostChoice", JSON.stringify(arguments[0]))', {
    kind: 's3',
    s3: { endpoint: storage.url, region: 'us-east-1', bucket: storageBucket, accessKeyId: storageAccessKeyId,
      pathTemplate: 'images/{hash}.{ext}', publicBase: '', pathStyle: true },
  });
  await bridgeCall(driver, 'storeSecret', 's3.secretAccessKey', storageSecret);

  // A screenshot of about 2 MB: 820 × 620 pixels of noise.
  const shot = noisePng(820, 620);
  await editor.execute('setContent("")');
  // The file is made in the page first, so that only the paste is timed.
  await editor.execute(`const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
    window.benchFile = new File([bytes], 'shot.png', { type: 'image/png' });`, shot.toString('base64'));
  const started = Date.now();
  await editor.execute(`const transfer = new DataTransfer(); transfer.items.add(window.benchFile);
    editor.getInputField().dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }));`);
  await waitFor(async () => (await editorText()).startsWith('![]('), 60000, 'the link');
  const pasteMs = Date.now() - started;

  const root = fs.mkdtempSync(path.join(app.runDir, 'bench-'));
  const lines = ['# 二十张图片', ''];
  for (let i = 1; i <= imageCount; i++) {
    const file = path.join(root, `p${i}.png`);
    fs.writeFileSync(file, noisePng(400, 300));
    lines.push(`![图 ${i}](${file})`, '');
  }
  const text = lines.join('\n');
  await driver.findElement({ id: 'zhihu-button' }).click();
  await editor.execute('setContent(arguments[0])', text);
  await waitFor(() => driver.executeScript(
    'return preflightResult && preflightResult.markdown === arguments[0] ? preflightResult : null', text), 30000, 'the check');
  if (await driver.executeScript('return document.getElementById("preflightPanel").hidden')) {
    await driver.findElement({ id: 'preflightStatus' }).click();
  }
  storage.reset();
  const allStarted = Date.now();
  await driver.findElement({ id: 'uploadAllImagesButton' }).click();
  await waitFor(async () => !(await editorText()).includes(root), 120000, 'every address replaced');
  const allMs = Date.now() - allStarted;

  console.log(`paste to link, ${(shot.length / 1e6).toFixed(1)} MB screenshot to S3: ${pasteMs} ms`);
  console.log(`"上传全部图片" on Zhihu, ${imageCount} pictures of ${(fs.statSync(path.join(root, 'p1.png')).size / 1e3).toFixed(0)} KB: ${allMs} ms (${storage.puts().length} PUTs)`);
} finally {
  await app.stop();
  await storage.close();
}
