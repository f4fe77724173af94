#!/usr/bin/env node
// Preview render speed in the real program, over a series of edits of generated articles
// (about 15k and 150k characters, with formulas, code blocks, tables, links and lists):
//   handling  from an onContentChange message arriving in the preview to the new article
//             being in the page and typeset (the handler's own time);
//   round trip from posting the message to that point, which also takes in whatever the
//             engine does between two messages (style, layout and paint of the article
//             before).
// Then the memory of the page's web process along 1,000 further renders of one article,
// and along a typing session: 3,000 renders of a 15k-character article, each with one
// more character typed somewhere else in it, so every render brings blocks, code and
// formulas that no cache has seen (whether memory levels off over a long session).
//
//   tests/e2e/run.sh bench/render.mjs
//   RENDERS=200 LARGE_RENDERS=100 MEMORY_RENDERS=2000 TYPING_RENDERS=10000 WHOLE=1 ...
//   more renders, and from-scratch renders for comparison (run.sh stops a file after
//   three minutes; for long sessions run it directly:
//   xvfb-run -a dbus-run-session -- node bench/render.mjs).
//   ONLY=typing runs the typing session alone. Its images show a small data: address
//   (as downloaded WeChat images do); FAILING_IMAGES=1 keeps the generated addresses,
//   which cannot load here, and every render then asks for each of them again
//   (FAILING_IMAGES=https or =relative: only the web or only the relative ones).
import fs from 'node:fs';
import { percentile, webProcessMemory } from '../tests/support/measures.mjs';
import { launch } from '../tests/support/program.mjs';
import { generateArticle } from '../tests/support/corpus.mjs';

// Kept small enough by default for the test runner's three-minute limit per file.
const renders = Number(process.env.RENDERS || 100);
const largeRenders = Number(process.env.LARGE_RENDERS || 40);
const memoryRenders = Number(process.env.MEMORY_RENDERS || 1000);
const typingRenders = Number(process.env.TYPING_RENDERS || 3000);
const only = process.env.ONLY || '';

// Times `count` renders, each of the article with a few characters typed in its middle.
// The page is its own parent here, so it takes the messages it posts to itself; a
// listener registered after the page's receiver sees each message right after the render.
function timeRenders(driver, article, count, incremental) {
  return driver.executeAsyncScript(`
    const [article, count, incremental] = arguments;
    const done = arguments[arguments.length - 1];
    useIncrementalRender = incremental;
    formulaCache.enabled = incremental;
    quickFormulaSearch.enabled = incremental;
    const handling = [];
    const roundTrip = [];
    const middle = Math.floor(article.length / 2);
    const onContentChange = messageHandlers.onContentChange;
    messageHandlers.onContentChange = (data) => {
      const start = performance.now();
      onContentChange(data);
      handling.push(performance.now() - start);
    };
    const send = () => {
      const content = article.slice(0, middle) + 'x'.repeat(roundTrip.length % 7) + article.slice(middle);
      window.postMessage({ type: 'onContentChange', content, sentAt: performance.now() }, location.origin);
    };
    const listener = (event) => {
      if (!event.data || event.data.type !== 'onContentChange') return;
      roundTrip.push(performance.now() - event.data.sentAt);
      if (roundTrip.length < count) {
        send();
        return;
      }
      window.removeEventListener('message', listener);
      messageHandlers.onContentChange = onContentChange;
      useIncrementalRender = true;
      formulaCache.enabled = true;
      quickFormulaSearch.enabled = true;
      done({ handling, roundTrip });
    };
    window.addEventListener('message', listener);
    send();`, article, count, incremental);
}

// Renders `count` times, each after typing one character at a place drawn from a
// seeded random source; the text typed so far stays in the page between calls.
function typeRenders(driver, article, count) {
  return driver.executeAsyncScript(`
    const [article, count] = arguments;
    const done = arguments[arguments.length - 1];
    const typing = window.typingSession || (window.typingSession = { text: article, seed: 7 });
    const random = () => {
      typing.seed = (typing.seed * 1664525 + 1013904223) >>> 0;
      return typing.seed / 0x100000000;
    };
    const letters = 'abcdefghijklmnopqrstuvwxyz 中文';
    let rendered = 0;
    const send = () => {
      // Past the YAML header, which a stray character could make invalid (no article).
      const body = typing.text.indexOf('\\n---\\n', 3) + 5;
      const at = body + Math.floor(random() * (typing.text.length + 1 - body));
      const letter = letters[Math.floor(random() * letters.length)];
      typing.text = typing.text.slice(0, at) + letter + typing.text.slice(at);
      window.postMessage({ type: 'onContentChange', content: typing.text }, location.origin);
    };
    const listener = (event) => {
      if (!event.data || event.data.type !== 'onContentChange') return;
      rendered += 1;
      if (rendered < count) {
        send();
        return;
      }
      window.removeEventListener('message', listener);
      done({ length: typing.text.length, formulas: document.querySelectorAll('#tavrin mjx-container').length });
    };
    window.addEventListener('message', listener);
    send();`, article, count);
}

function summary(times) {
  return `median ${percentile(times, 0.5).toFixed(1)} ms, p95 ${percentile(times, 0.95).toFixed(1)} ms`;
}

function report(label, { handling, roundTrip }) {
  console.log(`${label} (${handling.length} renders): handling ${summary(handling)}; round trip ${summary(roundTrip)}`);
}

// What the page holds: elements, formulas the typesetter tracks, formulas and menu
// listeners kept between renders, and the JavaScript heap where the engine tells it.
function pageHoldings(driver) {
  return driver.executeScript(`
    const doc = MathJax.startup.document;
    let formulasHeldByTypesetter = 0;
    for (const item of doc.math) formulasHeldByTypesetter += 1;
    const store = doc.menu && doc.menu.menu && doc.menu.menu.store;
    return {
      elements: document.getElementsByTagName('*').length,
      formulasInArticle: document.querySelectorAll('#tavrin mjx-container').length,
      formulasHeldByTypesetter,
      keptFormulas: formulaCache.entries.size,
      menuListenersHeld: store && store.attrMap ? Object.keys(store.attrMap).length : null,
      jsHeapKB: performance.memory ? Math.round(performance.memory.usedJSHeapSize / 1024) : 'not reported by this engine',
    };`);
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
  if (only !== 'typing') {
    for (const size of [15000, 150000]) {
      const article = generateArticle(size, 3);
      await timeRenders(driver, article, 3, true);
      const formulas = (await pageHoldings(driver)).formulasInArticle;
      console.log(`article of ${article.length} characters, ${formulas} formulas`);
      const count = size > 100000 ? largeRenders : renders;
      report('  incremental', await timeRenders(driver, article, count, true));
      if (process.env.WHOLE) report('  from scratch', await timeRenders(driver, article, Math.min(count, 5), false));
    }
    const article = generateArticle(15000, 5);
    await timeRenders(driver, article, 100, true);
    console.log(`memory along ${memoryRenders} renders of a ${article.length}-character article`
      + ' (web process resident set, right after the renders / after a 3 s pause, as a typist makes,'
      + ' in which the engine collects garbage):');
    const settled = async () => {
      const busy = webProcessMemory(app);
      await new Promise((resolve) => setTimeout(resolve, 3000));
      return `${busy} kB / ${webProcessMemory(app)} kB`;
    };
    console.log(`  after 100: ${await settled()}`);
    const step = Math.max(1, Math.round(memoryRenders / 4));
    for (let done = 0; done < memoryRenders; done += step) {
      await timeRenders(driver, article, Math.min(step, memoryRenders - done), true);
      console.log(`  after ${100 + Math.min(done + step, memoryRenders)}: ${await settled()}`);
    }
    console.log(`  page: ${JSON.stringify(await pageHoldings(driver))}`);
  }

  const loadable = '![$1](data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==)';
  const generated = generateArticle(15000, 11);
  // FAILING_IMAGES=https or =relative keeps only that kind of failing address.
  const failing = process.env.FAILING_IMAGES || '';
  const keeps = (address) => failing === '1' || (failing === 'https' && /^https:/.test(address))
    || (failing === 'relative' && !/^[a-z]+:/.test(address));
  const typed = generated.replace(/!\[([^\]]*)\]\(([^)]*)\)/g,
    (image, alt, address) => (keeps(address) ? image : loadable.replace('$1', alt)));
  await driver.navigate().refresh();
  await driver.wait(() => driver.executeScript(
    'return document.readyState === "complete" && !!(window.MathJax && MathJax.typeset) && typeof setContent === "function"'), 20000);
  await typeRenders(driver, typed, 20);
  console.log(`memory along a typing session of ${typingRenders} renders, from a ${typed.length}-character article,`
    + ' one character typed at a new place each time (right after the renders / after a 4 s pause):');
  const pause = () => new Promise((resolve) => setTimeout(resolve, 4000));
  const start = webProcessMemory(app);
  await pause();
  console.log(`  start: ${start} kB / ${webProcessMemory(app)} kB`);
  const batch = 500;
  for (let done = 0; done < typingRenders; done += batch) {
    const { length, formulas } = await typeRenders(driver, typed, Math.min(batch, typingRenders - done));
    const busy = webProcessMemory(app);
    await pause();
    console.log(`  after ${Math.min(done + batch, typingRenders)} (${length} characters, ${formulas} formulas):`
      + ` ${busy} kB / ${webProcessMemory(app)} kB`);
  }
  console.log(`  page: ${JSON.stringify(await pageHoldings(driver))}`);
} finally {
  await app.quit();
}
