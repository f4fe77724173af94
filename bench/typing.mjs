#!/usr/bin/env node
// Typing in the real program, as the writer feels it, for generated articles of about
// 15k, 50k and 150k characters; each figure for the preview as it is (one article
// element patched block by block, conversions off the page's thread, latest text first)
// and for the plain whole-article pipeline (the whole article converted, built and
// typeset afresh at every change, on the page's thread), with their ratio:
//   keystroke to paint  from the key going down in the editor to the end of the first
//                       frame painted after the preview holds the new text (style,
//                       layout and paint included), median and p95; split into the
//                       editor's share (key to its change event), the relay (change to
//                       the preview receiving the text) and the preview's share;
//   burst               40 characters typed 20 ms apart: renders shown, the most keys
//                       the shown text was behind at any paint, and how long after the
//                       last key the final text was painted;
//   memory              the web process's resident set along 3,000 renders of a typing
//                       session (one character typed at a new place each time);
//   cold start          from starting the program to the sample article shown.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/typing.mjs
//   ONLY=memory runs the memory sessions alone; COLD_STARTS=0 skips the cold starts.
//   KEYS=20 BURST=40 MEMORY_RENDERS=3000 WHOLE_MEMORY_RENDERS=1000 SIZES=15000,50000,150000
//   (the whole pipeline is slow at 150k characters: its keystrokes and burst there are
//   fewer, WHOLE_LARGE_KEYS and WHOLE_LARGE_BURST).
import fs from 'node:fs';
import { percentile, webProcessMemory } from '../tests/support/measures.mjs';
import { launch, frame, waitFor } from '../tests/support/program.mjs';
import { generateArticle } from '../tests/support/corpus.mjs';
import { instrument, keystrokes, loadArticle } from '../tests/support/keystroke-paint.mjs';

const sizes = (process.env.SIZES || '15000,50000,150000').split(',').map(Number);
const keys = Number(process.env.KEYS || 20);
const burst = Number(process.env.BURST || 40);
const wholeLargeKeys = Number(process.env.WHOLE_LARGE_KEYS || 6);
const wholeLargeBurst = Number(process.env.WHOLE_LARGE_BURST || 10);
const memoryRenders = Number(process.env.MEMORY_RENDERS || 3000);
const wholeMemoryRenders = Number(process.env.WHOLE_MEMORY_RENDERS || 1000);

const pipelines = ['patched', 'whole'];
const progress = (text) => {
  if (process.env.PROGRESS) console.error(`[${new Date().toISOString().slice(11, 19)}] ${text}`);
};

const ms = (value) => (value === undefined ? '-' : `${value.toFixed(0)} ms`);
const ratio = (a, b) => (a && b ? `${(b / a).toFixed(1)}x` : '-');

const preview = (driver) => frame(driver, 'rightFrame');
const editor = (driver) => frame(driver, 'leftFrame');

function setPipeline(driver, pipeline) {
  const on = pipeline === 'patched';
  return preview(driver).execute(`
    useIncrementalRender = arguments[0];
    usePatching = arguments[0];
    formulaCache.enabled = arguments[0];
    quickFormulaSearch.enabled = arguments[0];`, on);
}

async function typeBurst(driver, article, count) {
  const offset = await loadArticle(driver, article);
  await driver.executeScript('bench.keys = []; bench.paints = []');
  await editor(driver).within(async () => {
    let actions = driver.actions();
    for (let index = 0; index < count; index += 1) actions = actions.sendKeys('y').pause(20);
    await actions.perform();
  });
  const final = article.length + count + offset;
  await waitFor(() => driver.executeScript('return bench.paints.some((p) => p.length === arguments[0])', final),
    600000, 'the final text');
  const { keys, paints } = await driver.executeScript('return bench');
  const lastKey = keys[keys.length - 1];
  let behind = 0;
  for (const paint of paints) {
    const typed = keys.filter((at) => at <= paint.at).length;
    behind = Math.max(behind, typed - (paint.length - article.length - offset));
  }
  const finalPaint = paints.find((p) => p.length === final);
  return {
    renders: paints.length,
    behind,
    rendersAfterLastKey: paints.filter((p) => p.at > lastKey).length,
    finalAfterLastKey: finalPaint.at - lastKey,
  };
}

// Renders of a typing session through the preview's own message handler, each painted.
async function typingSession(app, article, pipeline, count) {
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 3600000 });
  await setPipeline(driver, pipeline);
  await loadArticle(driver, article);
  const figures = [];
  const settle = () => new Promise((resolve) => setTimeout(resolve, 3000));
  await settle();
  figures.push({ renders: 0, kB: webProcessMemory(app) });
  const step = Math.max(1, Math.round(count / 3));
  await preview(driver).execute(`window.session = { text: arguments[0], seed: 11 }`, article);
  for (let done = 0; done < count; done += step) {
    await preview(driver).executeAsync(`
      const [count] = arguments;
      const done = arguments[arguments.length - 1];
      const random = () => {
        session.seed = (session.seed * 1664525 + 1013904223) >>> 0;
        return session.seed / 0x100000000;
      };
      const letters = 'abcdefghijklmnopqrstuvwxyz 中文';
      let left = count;
      const next = () => {
        if (left === 0) { done(); return; }
        left -= 1;
        const text = session.text;
        const body = text.indexOf('\\n---\\n', 3) + 5;
        const at = body + Math.floor(random() * (text.length + 1 - body));
        session.text = text.slice(0, at) + letters[Math.floor(random() * letters.length)] + text.slice(at);
        const before = parent.bench.paints.length;
        messageHandlers.onContentChange({ type: 'onContentChange', content: session.text });
        const wait = () => (parent.bench.paints.length > before ? next() : setTimeout(wait, 0));
        wait();
      };
      next();`, Math.min(step, count - done));
    await settle();
    figures.push({ renders: Math.min(done + step, count), kB: webProcessMemory(app) });
  }
  return figures;
}

async function coldStart() {
  const started = Date.now();
  const app = await launch();
  try {
    const { driver } = app;
    await waitFor(() => preview(driver).execute(`
      return typeof renderQueue !== 'undefined' && !renderQueue.busy()
        && !!document.getElementById('tavrin') && document.querySelectorAll('#tavrin mjx-container').length > 0`),
    60000, 'the sample article');
    const shown = Date.now();
    const navigation = await driver.executeScript('return performance.timeOrigin');
    return { fromLaunch: shown - started, fromPage: shown - navigation };
  } finally {
    await app.quit();
  }
}

console.log(`load average at start: ${fs.readFileSync('/proc/loadavg', 'utf8').trim()} (${(await import('node:os')).cpus().length} cores)`);

const only = process.env.ONLY || '';
const cold = [];
const coldStarts = Number(process.env.COLD_STARTS ?? 3);
for (let run = 0; only === '' && run < coldStarts; run += 1) cold.push(await coldStart());
console.log(`cold start to the sample article shown (3 starts): median ${ms(percentile(cold.map((c) => c.fromLaunch), 0.5))} from launching the program,`
  + ` ${ms(percentile(cold.map((c) => c.fromPage), 0.5))} from the main page's navigation start`);

const app = only === '' ? await launch() : null;
try {
  const driver = app?.driver;
  if (!driver) throw new Error('skipped');
  await waitFor(() => preview(driver).execute('return typeof renderQueue !== "undefined"'), 30000, 'the preview');
  // The generated articles hold WeChat-hosted image addresses, which cannot be downloaded
  // here; point the prefix elsewhere so that renders are timed alone.
  await driver.executeScript('localStorage.setItem("wechatImageCdnPrefix", "https://cdn.invalid.example")');
  progress('instrumenting');
  await instrument(driver);
  for (const size of sizes) {
    const article = generateArticle(size, 3);
    const results = {};
    for (const pipeline of pipelines) {
      await setPipeline(driver, pipeline);
      const large = pipeline === 'whole' && size > 100000;
      progress(`${pipeline}: keystrokes at ${size}`);
      const rows = await keystrokes(driver, article, large ? wholeLargeKeys : keys);
      progress(`${pipeline}: burst at ${size}`);
      const bursts = await typeBurst(driver, article, large ? wholeLargeBurst : burst);
      results[pipeline] = { rows, bursts };
    }
    const { patched, whole } = results;
    const total = (r) => r.rows.map((row) => row.total);
    console.log(`article of ${article.length} characters:`);
    for (const pipeline of pipelines) {
      const { rows, bursts } = results[pipeline];
      console.log(`  ${pipeline.padEnd(7)} keystroke to paint (${rows.length} keys): median ${ms(percentile(total(results[pipeline]), 0.5))},`
        + ` p95 ${ms(percentile(total(results[pipeline]), 0.95))}; editor ${ms(percentile(rows.map((r) => r.editor), 0.5))},`
        + ` relay ${ms(percentile(rows.filter((r) => r.relay !== undefined).map((r) => r.relay), 0.5))} (medians)`);
      console.log(`          burst of ${pipeline === 'whole' && size > 100000 ? wholeLargeBurst : burst} keys 20 ms apart: ${bursts.renders} renders shown,`
        + ` at most ${bursts.behind} keys behind at a paint, final text ${ms(bursts.finalAfterLastKey)} and`
        + ` ${bursts.rendersAfterLastKey} render(s) after the last key`);
    }
    console.log(`  whole / patched: keystroke median ${ratio(percentile(total(patched), 0.5), percentile(total(whole), 0.5))},`
      + ` p95 ${ratio(percentile(total(patched), 0.95), percentile(total(whole), 0.95))}`);
  }
} catch (error) {
  if (error.message !== 'skipped') throw error;
} finally {
  await app?.quit();
}

// Memory, each pipeline in a program of its own.
const memoryArticle = generateArticle(15000, 11);
const memory = {};
for (const pipeline of pipelines) {
  const own = await launch();
  try {
    await waitFor(() => preview(own.driver).execute('return typeof renderQueue !== "undefined"'), 30000, 'the preview');
    await instrument(own.driver);
    memory[pipeline] = await typingSession(own, memoryArticle, pipeline, pipeline === 'whole' ? wholeMemoryRenders : memoryRenders);
  } finally {
    await own.quit();
  }
  console.log(`memory of the web process along a typing session (${pipeline}, ${memoryArticle.length} characters, 3 s pause before each reading):`
    + ` ${memory[pipeline].map((m) => `${m.renders}: ${Math.round(m.kB / 1024)} MB`).join(', ')}`);
}
const lastOf = (list) => list[list.length - 1].kB;
console.log(`  whole / patched, at the end: ${ratio(lastOf(memory.patched), lastOf(memory.whole))}`);
console.log(`load average at the end: ${fs.readFileSync('/proc/loadavg', 'utf8').trim()}`);
