// What you see is what you paste: each WeChat theme (and custom themes) renders a varied
// article in the real preview; the copy button puts the WeChat copy on the clipboard;
// the clipboard's HTML is pasted into a blank frame of the same width; then every
// element and pseudo-element of the preview is compared with its counterpart in the
// pasted copy over the visible properties below. Prints the share of equal cells per
// theme and the cells that differ.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, startLoopbackServer, waitFor } from '../support/program.mjs';
import {
  waitForPreview, setPreviewStyles, setPreviewArticle, addPreviewFootnotes,
} from '../support/preview-driver.mjs';
import { markPreview, measureFidelity } from '../support/fidelity-measure.mjs';

const fixtures = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../publish/fixtures');
const GOAL = 99.9;

const wechatThemes = ['gzh_default', 'orangeheart', 'rainbow', 'lapis', 'pie', 'maize', 'purple', 'phycat'];
const customTheme = fs.readFileSync(path.join(fixtures, 'fidelity-custom.css'), 'utf8');
const cases = [
  ...wechatThemes.map((theme) => ({ name: theme, styles: { theme, macStyle: true } })),
  { name: 'custom theme', styles: { themeText: customTheme, highlight: 'atom-one-dark' } },
  {
    name: 'custom theme from the template, Mac-style code',
    styles: { themeText: fs.readFileSync(path.join(fixtures, '../../../web/themes/gzh_default.css'), 'utf8')
      + customTheme, highlight: 'monokai', macStyle: true },
  },
];

// A picture with a size of its own, so that image sizes can be compared.
const picture = '<svg xmlns="http://www.w3.org/2000/svg" width="480" height="160"><rect width="480" height="160" fill="#8ac"/></svg>';

let app;
let images;
let article;

before(async () => {
  images = await startLoopbackServer((request, response) => {
    response.writeHead(200, { 'content-type': 'image/svg+xml' });
    response.end(picture);
  });
  article = fs.readFileSync(path.join(fixtures, 'fidelity.md'), 'utf8').split('{{IMG}}').join(images.url);
  app = await launch();
  await waitForPreview(app.driver);
});

after(async () => {
  await app?.quit();
  await images?.close();
});

// Presses the copy button (the platform is WeChat) and returns the clipboard's HTML.
async function copyThroughClipboard() {
  const icon = () => app.driver.executeScript("return document.querySelector('#copyButton use').getAttribute('href');");
  await waitFor(async () => (await icon()) === '#clipboardIcon', 5000, 'the clipboard icon');
  await app.driver.findElement({ id: 'copyButton' }).click();
  await waitFor(async () => (await icon()) === '#checkIcon', 10000, 'the check mark');
  return app.clipboard('text/html');
}

for (const entry of cases) {
  test(`the pasted WeChat copy looks like the preview: ${entry.name}`, async () => {
    await setPreviewStyles(app.driver, entry.styles);
    await setPreviewArticle(app.driver, article);
    await waitFor(() => app.driver.executeScript(
      "return !document.getElementById('rightFrame').contentWindow.diagramsDrawing"), 30000, 'the diagram');
    await addPreviewFootnotes(app.driver);
    await markPreview(app.driver);
    const html = await copyThroughClipboard();
    const result = await measureFidelity(app.driver, html);
    const share = (100 * result.equal) / result.cells;
    console.log(`fidelity ${entry.name}: ${share.toFixed(3)}% of ${result.cells} cells equal ` +
      `(${result.elements} elements, ${result.pseudoElements} pseudo-elements)`);
    for (const difference of result.differences.slice(0, 40)) console.log(`  ${difference}`);
    assert.ok(share >= GOAL, `${share.toFixed(3)}% < ${GOAL}%`);
  });
}
