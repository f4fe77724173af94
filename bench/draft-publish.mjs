#!/usr/bin/env node
// Time from "确认发布" to the message in the dialog, for an article with 20 local
// pictures (PNG of noise, 400 × 300, about 480 KB each) against the loopback WeChat
// stand-in answering each call after 100 ms: the first publish (every picture and the
// cover uploaded, a new draft) and the second (nothing uploaded, the draft updated).
//
//   tests/e2e/run.sh bench/draft-publish.mjs      (DELAY_MS=…, IMAGES=… to vary)
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';
import { waitFor } from '../tests/support/program.mjs';
import { encodePng } from '../tests/support/png.mjs';
import { endWithWechat, launchWithWechat, storeImageHost } from '../tests/support/wechat-server.mjs';
import { editorText } from '../tests/support/workbench.mjs';
import { closeDraftDialog, confirmDraftPublish, openDraftDialog } from '../tests/support/draft-dialog.mjs';
import { inPreview } from '../tests/support/preview-driver.mjs';

const delayMs = Number(process.env.DELAY_MS || 100);
const imageCount = Number(process.env.IMAGES || 20);

function noisePng(width, height) {
  return encodePng(width, height, () => crypto.randomBytes(width * 4));
}

const session = await launchWithWechat();
try {
  const { app, wechat } = session;
  const { driver } = app;
  const root = fs.mkdtempSync(path.join(app.runDir, 'bench-'));
  const lines = ['# 二十张图片的文章', ''];
  for (let i = 1; i <= imageCount; i++) {
    fs.writeFileSync(path.join(root, `p${i}.png`), noisePng(400, 300));
    lines.push(`第 ${i} 段。`, '', `![图 ${i}](p${i}.png)`, '');
  }
  const article = path.join(root, 'article.md');
  const text = lines.join('\n');
  fs.writeFileSync(article, text);
  await storeImageHost(driver, { accessToken: '', expireTime: 0, isEnabled: false });
  app.setDialogs([{ path: article }]);
  await driver.executeScript('openMarkdownFile()');
  await waitFor(async () => (await editorText(driver)) === text, 10000, 'the article in the editor');
  await waitFor(() => inPreview(driver).execute(`
    const images = [...document.querySelectorAll('#tavrin img')];
    return images.length === arguments[0] && images.every((image) => image.complete && image.naturalWidth > 0);`, imageCount),
  20000, 'the pictures in the preview');
  wechat.delayAnswers(delayMs);

  for (const name of ['first publish', 'second publish']) {
    wechat.requests.length = 0;
    await openDraftDialog(driver);
    const { state, ms, steps } = await confirmDraftPublish(driver, 120000);
    await closeDraftDialog(driver);
    if (state.result === null) throw new Error(`${name} failed: ${state.progress}`);
    const calls = wechat.requests.reduce((counts, request) => {
      counts[request.path] = (counts[request.path] ?? 0) + 1;
      return counts;
    }, {});
    console.log(`${name}: ${Math.round(ms)} ms from 确认发布 to the message, ${imageCount} local pictures, `
      + `${delayMs} ms per call; calls ${JSON.stringify(calls)}`);
    const shown = steps.filter(([text], i) => !text.startsWith('上传图片 ') || i === steps.length - 1
      || !steps[i + 1][0].startsWith('上传图片 ') || text.startsWith('上传图片 0 '));
    console.log(`  steps: ${shown.map(([text, at]) => `${text} at ${Math.round(at)} ms`).join(', ')}`);
  }
} finally {
  await endWithWechat(session);
}
