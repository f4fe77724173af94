#!/usr/bin/env node
// Median (and least) time of each publishing converter in the real preview, on generated articles
// of about 15k and 150k characters, under gzh_default and under the built-in theme
// with the most rules, and of the whole WeChat copy as the copy button runs it (converter,
// bridge and clipboard: from the press to the clipboard written). Also checks that the
// fast WeChat conversion gives the same text as the straightforward one. Needs build/tavrin and a display, for example:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/publish.mjs

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as csstree from 'css-tree';
import { launch } from '../tests/e2e/harness/index.mjs';
import { waitForPreview, setPreviewStyles, setPreviewArticle } from '../tests/publish/preview-driver.mjs';
import { generateArticle } from './publish-article.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const converters = ['getContentForGzh', 'getContent', 'getContentWithMathImg', 'getPostprocessMarkdown', 'getContentForMedium'];
const sizes = [15000, 150000];
const runs = { 15000: 9, 150000: 5 };

function ruleCount(file) {
  let count = 0;
  csstree.walk(csstree.parse(fs.readFileSync(file, 'utf8')), { visit: 'Rule', enter: () => { count += 1; } });
  return count;
}

function richestTheme() {
  const dir = path.join(root, 'web', 'themes');
  return fs.readdirSync(dir)
    .filter((name) => name.endsWith('.css') && !/_default\.css$/.test(name))
    .map((name) => ({ id: name.slice(0, -4), rules: ruleCount(path.join(dir, name)) }))
    .sort((a, b) => b.rules - a.rules)[0];
}

// Runs one converter `count` times inside the main page and returns the times in ms.
function timeConverter(driver, converter, count, options) {
  return driver.executeAsyncScript(`
    const [converter, count, options, done] = arguments;
    const preview = document.getElementById('rightFrame').contentWindow;
    (async () => {
      const times = [];
      for (let i = 0; i < count; i++) {
        const start = performance.now();
        await preview[converter](options);
        times.push(performance.now() - start);
      }
      return times;
    })().then(done, (error) => done({ error: String(error) }));`, converter, count, options);
}

// Runs the copy button's action on WeChat `count` times; returns the times in ms and the
// length of the HTML copied.
function timeCopy(driver, count) {
  return driver.executeAsyncScript(`
    const [count, done] = arguments;
    (async () => {
      const times = [];
      for (let i = 0; i < count; i++) {
        const start = performance.now();
        await onCopy(document.getElementById('copyButton'));
        times.push(performance.now() - start);
      }
      const html = await document.getElementById('rightFrame').contentWindow.getContentForGzh();
      return { times, length: html.length };
    })().then(done, (error) => done({ error: String(error) }));`, count);
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const richest = richestTheme();
const themes = ['gzh_default', richest.id];
console.log(`themes: gzh_default and ${richest.id} (${richest.rules} rules)`);

const app = await launch();
try {
  await waitForPreview(app.driver);
  for (const theme of themes) {
    await setPreviewStyles(app.driver, { theme, highlight: 'github', macStyle: true });
    for (const size of sizes) {
      const article = generateArticle(size);
      await setPreviewArticle(app.driver, article);
      const rows = [];
      for (const converter of converters) {
        const times = await timeConverter(app.driver, converter, runs[size], {});
        if (times.error) throw new Error(`${converter}: ${times.error}`);
        rows.push([converter, times]);
      }
      const plain = await timeConverter(app.driver, 'getContentForGzh', Math.min(3, runs[size]), { plain: true });
      rows.push(['getContentForGzh (plain matching)', plain]);
      const copy = await timeCopy(app.driver, runs[size]);
      if (copy.error) throw new Error(`copy: ${copy.error}`);
      rows.push([`WeChat copy, press to clipboard (${(copy.length / 1e6).toFixed(2)} MB)`, copy.times]);
      const same = await app.driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        const preview = document.getElementById('rightFrame').contentWindow;
        Promise.all([preview.getContentForGzh({}), preview.getContentForGzh({ plain: true })])
          .then(([fast, plain]) => done(fast === plain), (error) => done(String(error)));`);
      console.log(`\n${theme}, ${article.length} characters (fast output ${same === true ? 'equals' : 'DIFFERS from'} plain)`);
      console.log(`  ${'converter'.padEnd(44)} ${'median'.padStart(8)}    ${'min'.padStart(8)}`);
      for (const [name, times] of rows) {
        console.log(`  ${name.padEnd(44)} ${median(times).toFixed(1).padStart(8)} ms ${Math.min(...times).toFixed(1).padStart(8)} ms`);
      }
    }
  }
} finally {
  await app.quit();
}
