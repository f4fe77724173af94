#!/usr/bin/env node
// The machine may be shared: beside wall-clock times, the copy's processor time is taken
// from the program's processes (the window's and the web page's), which a busy machine
// does not inflate nearly as much.
//
// Median (and least) time of each publishing converter in the real preview, on generated articles
// of about 15k and 150k characters, under gzh_default and under the built-in theme
// with the most rules, and of the whole WeChat copy as the copy button runs it (converter,
// bridge and clipboard: from the press to the clipboard written), just after a change
// and after the pre-flight check has converted the article. Also checks that the
// fast WeChat conversion gives the same text as the straightforward one. Needs build/tavrin and a display, for example:
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/publish.mjs

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as csstree from 'css-tree';
import { launch } from '../tests/support/program.mjs';
import { waitForPreview, setPreviewStyles, setPreviewArticle } from '../tests/support/preview-driver.mjs';
import { generatePublishArticle } from '../tests/support/corpus.mjs';
import { median } from '../tests/support/measures.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const converters = ['getContentForGzh', 'getContent', 'getContentWithMathImg', 'getPostprocessMarkdown', 'getContentForMedium'];
// BENCH_QUICK=1: the long article under gzh_default only.
const quick = process.env.BENCH_QUICK === '1';
const sizes = quick ? [150000] : [15000, 150000];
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

// Changes the preview's article and puts it back, so that the WeChat conversion is not
// taken from the last one (it is reused while the preview has not changed).
const touchArticle = `const touchArticle = (preview) => {
  const article = preview.document.getElementById('tavrin');
  article.setAttribute('data-bench', '');
  article.removeAttribute('data-bench');
};`;

// Runs one converter `count` times inside the main page and returns the times in ms.
function timeConverter(driver, converter, count, options) {
  return driver.executeAsyncScript(`
    ${touchArticle}
    const [converter, count, options, done] = arguments;
    const preview = document.getElementById('rightFrame').contentWindow;
    (async () => {
      const times = [];
      for (let i = 0; i < count; i++) {
        touchArticle(preview);
        const start = performance.now();
        await preview[converter](options);
        times.push(performance.now() - start);
      }
      return times;
    })().then(done, (error) => done({ error: String(error) }));`, converter, count, options);
}

// Runs the copy button's action on WeChat `count` times; returns the times in ms. With
// `afterCheck` the pre-flight check has converted the article before (the copy reuses
// its text), else the article has just changed.
function timeCopy(driver, count, afterCheck) {
  return driver.executeAsyncScript(`
    ${touchArticle}
    const [count, afterCheck, done] = arguments;
    const preview = document.getElementById('rightFrame').contentWindow;
    (async () => {
      const times = [];
      for (let i = 0; i < count; i++) {
        touchArticle(preview);
        if (afterCheck) await preview.getContentForGzh({ background: true });
        const start = performance.now();
        await onCopy(document.getElementById('copyButton'));
        times.push(performance.now() - start);
      }
      return { times };
    })().then(done, (error) => done({ error: String(error) }));`, count, afterCheck);
}

// Processor time (ms) used so far by the program's processes: those of the driver's
// process group other than the driver itself.
function programCpuMs(app) {
  const group = app.driverProcess?.pid;
  let ticks = 0;
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      if (Number(fields[2]) !== group || name === 'WebKitWebDriver') continue;
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // The process ended while we looked.
    }
  }
  return ticks * 10;
}

const richest = richestTheme();
const themes = quick ? ['gzh_default'] : ['gzh_default', richest.id];
console.log(`themes: gzh_default and ${richest.id} (${richest.rules} rules)`);

const app = await launch();
try {
  await waitForPreview(app.driver);
  for (const theme of themes) {
    await setPreviewStyles(app.driver, { theme, highlight: 'github', macStyle: true });
    for (const size of sizes) {
      const article = generatePublishArticle(size);
      await setPreviewArticle(app.driver, article);
      const rows = [];
      for (const converter of converters) {
        const times = await timeConverter(app.driver, converter, runs[size], {});
        if (times.error) throw new Error(`${converter}: ${times.error}`);
        rows.push([converter, times]);
      }
      const plain = await timeConverter(app.driver, 'getContentForGzh', Math.min(3, runs[size]), { plain: true });
      rows.push(['getContentForGzh (plain matching)', plain]);
      const cpuBefore = programCpuMs(app);
      const copy = await timeCopy(app.driver, runs[size], false);
      if (copy.error) throw new Error(`copy: ${copy.error}`);
      const cpuPerCopy = (programCpuMs(app) - cpuBefore) / runs[size];
      const reused = await timeCopy(app.driver, runs[size], true);
      if (reused.error) throw new Error(`copy: ${reused.error}`);
      const length = await app.driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        document.getElementById('rightFrame').contentWindow.getContentForGzh().then((html) => done(html.length));`);
      rows.push([`WeChat copy, press to clipboard (${(length / 1e6).toFixed(2)} MB)`, copy.times]);
      rows.push(['  the same after the pre-flight check', reused.times]);
      rows.push(['WeChat copy, processor time of the program', [cpuPerCopy]]);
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
console.log(`\nload average at the end: ${fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
