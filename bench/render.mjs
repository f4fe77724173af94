#!/usr/bin/env node
// Preview render speed in the real program: the time from an onContentChange message
// arriving in the preview to the new article being in the page and typeset, over a
// series of edits of generated articles (about 15k and 150k characters, with formulas,
// code blocks, tables, links and lists); then the memory of the page's web process
// after 1,000 renders.
//
//   tests/e2e/run.sh bench/render.mjs
//   RENDERS=200 WHOLE=1 ... more renders, and from-scratch renders for comparison.
import { execFileSync } from 'node:child_process';
import { launch } from '../tests/e2e/harness/index.mjs';
import { generateArticle } from '../tests/render/corpus.mjs';

const renders = Number(process.env.RENDERS || 100);
const memoryRenders = Number(process.env.MEMORY_RENDERS || 1000);

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

// Times `count` renders, each of the article with a few characters typed in its middle.
// The page is its own parent here, so it takes the messages it posts to itself; a
// listener registered after the page's receiver sees each message right after the render.
function timeRenders(driver, article, count, incremental) {
  return driver.executeAsyncScript(`
    const [article, count, incremental] = arguments;
    const done = arguments[arguments.length - 1];
    useIncrementalRender = incremental;
    formulaCache.enabled = incremental;
    const times = [];
    const middle = Math.floor(article.length / 2);
    const send = () => {
      const content = article.slice(0, middle) + 'x'.repeat(times.length % 7) + article.slice(middle);
      window.postMessage({ type: 'onContentChange', content, sentAt: performance.now() }, location.origin);
    };
    const listener = (event) => {
      if (!event.data || event.data.type !== 'onContentChange') return;
      times.push(performance.now() - event.data.sentAt);
      if (times.length < count) {
        send();
        return;
      }
      window.removeEventListener('message', listener);
      useIncrementalRender = true;
      formulaCache.enabled = true;
      done(times);
    };
    window.addEventListener('message', listener);
    send();`, article, count, incremental);
}

function report(label, times) {
  const sorted = [...times].sort((a, b) => a - b);
  console.log(`${label}: median ${percentile(sorted, 0.5).toFixed(1)} ms, p95 ${percentile(sorted, 0.95).toFixed(1)} ms (${times.length} renders)`);
}

// Resident memory of the web processes started under the driver (kB).
function webProcessMemory(app) {
  try {
    const out = execFileSync('ps', ['-o', 'rss=,comm=', '-g', String(app.driverProcess.pid)], { encoding: 'utf8' });
    return out.split('\n').filter((l) => /WebKitWebProces/.test(l)).reduce((sum, l) => sum + Number(l.trim().split(/\s+/)[0]), 0);
  } catch {
    return null;
  }
}

const app = await launch();
try {
  const { driver } = app;
  await driver.get('tavrin://localhost/markdown_preview.html');
  await driver.wait(() => driver.executeScript(
    'return document.readyState === "complete" && !!(window.MathJax && MathJax.typeset) && typeof setContent === "function"'), 20000);
  await driver.manage().setTimeouts({ script: 600000 });
  // The generated articles hold WeChat-hosted image addresses; with no network here,
  // their downloads would only fail. Point the prefix elsewhere so renders are timed alone.
  await driver.executeScript('localStorage.setItem("wechatImageCdnPrefix", "https://cdn.invalid.example")');
  for (const size of [15000, 150000]) {
    const article = generateArticle(size, 3);
    const formulas = (article.match(/\$\$|\$[^$\n]+\$/g) || []).length;
    console.log(`article of ${article.length} characters, about ${formulas} formulas`);
    await timeRenders(driver, article, 3, true);
    report('  incremental', await timeRenders(driver, article, renders, true));
    if (process.env.WHOLE) report('  from scratch', await timeRenders(driver, article, Math.min(renders, 10), false));
  }
  const article = generateArticle(15000, 5);
  await timeRenders(driver, article, 100, true);
  const early = webProcessMemory(app);
  await timeRenders(driver, article, memoryRenders, true);
  const late = webProcessMemory(app);
  const page = await driver.executeScript(`return {
    elements: document.getElementsByTagName('*').length,
    formulasHeldByTypesetter: MathJax.startup.document.math.length,
    keptFormulas: formulaCache.entries.size }`);
  console.log(`web process memory after 100 renders ${early} kB, after ${memoryRenders} more ${late} kB; ${JSON.stringify(page)}`);
} finally {
  await app.quit();
}
