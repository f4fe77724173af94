#!/usr/bin/env node
// Typing with WeChat's dark-mode preview on and off: keystroke to paint (key down in the
// editor to the first frame painted with the new text, the dark conversion of the changed
// block included) for generated articles of about 15k and 150k characters, median and
// p95, with the cost of switching the preview on (every block converted once).
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/dark-preview.mjs
//   KEYS=20 SIZES=15000,150000
import fs from 'node:fs';
import { percentile } from '../tests/support/measures.mjs';
import { launch, frame, waitFor } from '../tests/support/program.mjs';
import { generateArticle } from '../tests/support/corpus.mjs';
import { instrument, keystrokes, loadArticle } from '../tests/support/keystroke-paint.mjs';

const sizes = (process.env.SIZES || '15000,150000').split(',').map(Number);
const keys = Number(process.env.KEYS || 20);
const ms = (value) => (value === undefined ? '-' : `${value.toFixed(0)} ms`);
const preview = (driver) => frame(driver, 'rightFrame');

console.log(`load average at start: ${fs.readFileSync('/proc/loadavg', 'utf8').trim()}`);
const app = await launch();
try {
  const { driver } = app;
  await waitFor(() => preview(driver).execute('return typeof renderQueue !== "undefined"'), 30000, 'the preview');
  await driver.executeScript('localStorage.setItem("wechatImageCdnPrefix", "https://cdn.invalid.example")');
  await instrument(driver);
  for (const size of sizes) {
    const article = generateArticle(size, 3);
    console.log(`article of ${article.length} characters:`);
    for (const on of [false, true]) {
      if (on) {
        await loadArticle(driver, article);
        const started = Date.now();
        await driver.findElement({ id: 'darkPreviewButton' }).click();
        await waitFor(() => preview(driver).execute('return Boolean(document.getElementById("darkmode"))'), 120000, 'the dark layer');
        console.log(`  switching the dark preview on: ${ms(Date.now() - started)} (every block converted)`);
      }
      const before = await preview(driver).execute('return darkPreviewStats');
      const rows = await keystrokes(driver, article, keys);
      const after = await preview(driver).execute('return darkPreviewStats');
      const totals = rows.map((row) => row.total);
      console.log(`  dark preview ${on ? 'on ' : 'off'}: keystroke to paint (${rows.length} keys) median ${ms(percentile(totals, 0.5))}, p95 ${ms(percentile(totals, 0.95))}`);
      if (on) {
        console.log(`    the dark layer meanwhile: ${after.refreshes - before.refreshes} refreshes, ${ms(after.ms - before.ms)} in all;`
          + ` ${after.blocks - before.blocks} blocks converted in ${ms(after.convertMs - before.convertMs)}`);
      }
    }
    await driver.findElement({ id: 'darkPreviewButton' }).click();
    await waitFor(() => preview(driver).execute('return !document.getElementById("darkmode")'), 30000, 'the dark layer gone');
  }
} finally {
  await app.quit();
}
console.log(`load average at the end: ${fs.readFileSync('/proc/loadavg', 'utf8').trim()}`);
