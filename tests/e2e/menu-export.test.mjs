// "导出 HTML…" and "导出 PDF…" in the menu: the article as the preview shows it,
// written where the save dialog says.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { launch, waitFor } from '../support/program.mjs';
import { waitForPreview } from '../support/preview-driver.mjs';

const article = '---\ntitle: 菜单导出\n---\n\n## 第一节\n\n正文和 $x^2$ 公式，[链接](https://example.com)。\n';
let app;

before(async () => {
  app = await launch();
  await waitForPreview(app.driver);
  await app.driver.executeScript(`
    window.rendersBefore = document.getElementById('rightFrame').contentWindow.renderCount();
    document.getElementById('leftFrame').contentWindow.setContent(arguments[0]);`, article);
  await waitFor(() => app.driver.executeScript(`
    const preview = document.getElementById('rightFrame').contentWindow;
    return preview.renderCount() > window.rendersBefore && !preview.isRendering();`), 30000, 'the article');
});

after(async () => {
  await app?.quit();
});

function runExport(name) {
  return app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    window[arguments[0]]().then(() => done(null), (error) => done(String(error)));`, name);
}

test('导出 HTML… writes the standalone page', async () => {
  const target = path.join(app.runDir, 'menu.html');
  app.setDialogs([{ path: target }]);
  assert.equal(await runExport('exportHtml'), null);
  const page = fs.readFileSync(target, 'utf8');
  assert.ok(page.includes('<title>菜单导出</title>'));
  assert.ok(page.includes('第一节'));
  assert.doesNotMatch(page, /<script/i);
});

test('导出 PDF… writes a titled PDF with the article\'s text', async () => {
  const target = path.join(app.runDir, 'menu.pdf');
  app.setDialogs([{ path: target }]);
  assert.equal(await runExport('exportPdf'), null);
  assert.match(execFileSync('pdfinfo', [target], { encoding: 'utf8' }), /^Title:\s+菜单导出$/m);
  const info = execFileSync('pdfinfo', ['-url', target], { encoding: 'utf8' });
  assert.match(info, /https:\/\/example\.com/);
  assert.ok(execFileSync('pdftotext', [target, '-'], { encoding: 'utf8' }).includes('第一节'));
});

test('"PDF 纸张" in the menu is kept and the PDF takes it', async () => {
  const shown = () => app.driver.executeScript(`return document.getElementById('mainPdfPaperLink').textContent;`);
  assert.equal(await shown(), 'PDF 纸张：A4');
  await app.driver.executeScript(`window.togglePdfPaper();`);
  assert.equal(await shown(), 'PDF 纸张：Letter');
  assert.equal(await app.driver.executeScript(`return localStorage.getItem('pdfPaper');`), 'letter');
  const target = path.join(app.runDir, 'letter.pdf');
  app.setDialogs([{ path: target }]);
  try {
    assert.equal(await runExport('exportPdf'), null);
    assert.match(execFileSync('pdfinfo', [target], { encoding: 'utf8' }), /^Page size:\s+612 x 792 pts \(letter\)$/m);
  } finally {
    await app.driver.executeScript(`window.togglePdfPaper();`);
  }
});

const PIXEL_PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

test('"内嵌网络图片" checked: the standalone page carries the web picture inside it', async () => {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'Content-Type': 'image/png' });
    response.end(PIXEL_PNG);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const address = `http://127.0.0.1:${server.address().port}/pixel.png`;
  try {
    await app.driver.executeScript(`
      window.rendersBefore = document.getElementById('rightFrame').contentWindow.renderCount();
      document.getElementById('leftFrame').contentWindow.setContent(arguments[0]);`, `${article}\n![点](${address})\n`);
    await waitFor(() => app.driver.executeScript(`
      const preview = document.getElementById('rightFrame').contentWindow;
      return preview.renderCount() > window.rendersBefore && !preview.isRendering();`), 30000, 'the article');
    await app.driver.executeScript(`window.toggleEmbedWebPictures();`);
    const target = path.join(app.runDir, 'embedded.html');
    app.setDialogs([{ path: target }]);
    assert.equal(await runExport('exportHtml'), null);
    const page = fs.readFileSync(target, 'utf8');
    assert.match(page, /src="data:image\/png;base64,/);
    assert.ok(!page.includes(address), 'the web address is left in the page');
  } finally {
    await app.driver.executeScript(`window.toggleEmbedWebPictures();`);
    server.close();
  }
});

test('"内嵌网络图片" in the menu is a kept check', async () => {
  const checked = () => app.driver.executeScript(`return document.getElementById('moreEmbedWebPicturesLink').getAttribute('aria-checked');`);
  assert.equal(await checked(), 'false');
  await app.driver.executeScript(`window.toggleEmbedWebPictures();`);
  assert.equal(await checked(), 'true');
  assert.equal(await app.driver.executeScript(`return localStorage.getItem('embedWebPictures');`), 'true');
  await app.driver.executeScript(`window.toggleEmbedWebPictures();`);
  assert.equal(await checked(), 'false');
});
