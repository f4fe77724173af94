#!/usr/bin/env node
// Time of the long-image export in the real program, from the press of the button to the
// file written, on generated articles of growing length at phone width, split into the
// drawing (html2canvas), the JPEG encoding and the rest; with the picture's size. Needs
// build/tavrin and a display, for example:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/long-image.mjs

import fs from 'node:fs';
import path from 'node:path';
import { launch, waitFor } from '../tests/support/program.mjs';
import { generatePublishArticle } from '../tests/support/corpus.mjs';
import { median } from '../tests/support/measures.mjs';

const lengths = [3000, 10000, 30000];
const runs = 3;

const app = await launch();
const { driver } = app;
try {
  await waitFor(() => driver.executeScript(
    'const p = document.getElementById("rightFrame").contentWindow; return !!(p.document.getElementById("tavrin") && p.holdRenders)'),
  30000, 'the preview');
  // Times each drawing and each encoding inside the page.
  await driver.executeScript(`
    window.phases = [];
    const draw = window.html2canvas;
    window.html2canvas = async (element, options) => {
      const start = performance.now();
      const canvas = await draw(element, options);
      const drawn = performance.now();
      const toBlob = canvas.toBlob.bind(canvas);
      canvas.toBlob = (done, ...rest) => toBlob((blob) => {
        window.phases.push({ draw: drawn - start, encode: performance.now() - drawn, height: canvas.height, bytes: blob ? blob.size : 0 });
        done(blob);
      }, ...rest);
      return canvas;
    };`);
  console.log('characters  height(px)  JPEG(KB)  press-to-file(ms)  drawing(ms)  encoding(ms)   (median of ' + runs + ')');
  for (const length of lengths) {
    const marker = `end${length}`;
    await driver.executeScript('frameWindow("leftFrame").setContent(arguments[0])', `${generatePublishArticle(length)}\n\n${marker}`);
    await waitFor(() => driver.executeScript(
      'return document.getElementById("rightFrame").contentWindow.document.getElementById("tavrin").textContent.includes(arguments[0])', marker),
    60000, 'the article');
    const totals = [];
    for (let run = 0; run < runs; run++) {
      const file = path.join(app.runDir, `bench-${length}-${run}.jpeg`);
      app.setDialogs([{ path: file }]);
      const start = Date.now();
      await driver.findElement({ id: 'exportImageButton' }).click();
      await waitFor(() => fs.existsSync(file) && driver.executeScript('return !document.getElementById("exportImageButton").disabled'),
        300000, 'the export');
      totals.push(Date.now() - start);
    }
    const phases = (await driver.executeScript('return window.phases.splice(0)'));
    console.log([
      String(length).padStart(10),
      String(phases[0].height).padStart(10),
      String(Math.round(phases[0].bytes / 1024)).padStart(8),
      String(median(totals)).padStart(17),
      String(Math.round(median(phases.map((p) => p.draw)))).padStart(11),
      String(Math.round(median(phases.map((p) => p.encode)))).padStart(12),
    ].join('  '));
  }
} finally {
  await app.quit();
}
