#!/usr/bin/env node
// The longest stall of the editor's page while find runs a regular expression that
// takes exponential time, in the real program, on an article of about 150,000
// characters of prose (every line a long run of words ending in a full stop):
//   typing the query   the pattern typed into the find box until the panel says the
//                      query was stopped;
//   typing the article ten keys typed into the article 100 ms apart while the panel
//                      keeps searching, until it says so again;
// and, to compare, the same with a sound query ("lazy dog"), and typing with the panel
// closed. A stall is the longest gap between two turns of a timer loop on the page
// (the page does nothing else in between), so it includes style, layout and paint.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/find-stall.mjs
//   PATTERNS='(\w+\s?)+$,(.*e){12}#'
//   HOLD_PREVIEW=1 holds the preview's renders, to tell the find's share from the preview's;
//   the figures also say whether the preview gave up on a conversion (its notice shown).
import { Key } from 'selenium-webdriver';
import { launch, frame, waitFor } from '../tests/support/program.mjs';
import { waitForArticle } from '../tests/support/workbench.mjs';

const patterns = (process.env.PATTERNS || '(\\w+\\s?)+$,(.*e){12}#').split(',');
const slowText = '表达式太慢，已停止';

const lines = [];
for (let i = 0, length = 0; length < 150000; i += 1) {
  lines.push(`Line ${i} of the draft says the quick brown fox jumps over the lazy dog again and again.`);
  length += lines.at(-1).length + 1;
}
const article = `${lines.join('\n')}\n`;

const app = await launch();
const { driver } = app;
const editor = frame(driver, 'leftFrame');

try {
  await waitForArticle(driver);
  await editor.execute(`
    window.stallWatch = { max: 0, last: performance.now() };
    const turn = () => {
      const now = performance.now();
      stallWatch.max = Math.max(stallWatch.max, now - stallWatch.last);
      stallWatch.last = now;
      setTimeout(turn, 1);
    };
    setTimeout(turn, 1);`);
  const resetStall = () => editor.execute('stallWatch.max = 0; stallWatch.last = performance.now()');
  const stall = () => editor.execute('return stallWatch.max');
  const countText = () => editor.execute('const c = document.querySelector(".find-count"); return c ? c.textContent : null');

  // The article in place and the preview done with it: a whole second without a stall.
  await editor.execute('setContent(arguments[0]); editor.setCursor({ line: 0, ch: 0 }); editor.focus()', article);
  await waitFor(async () => {
    await resetStall();
    await new Promise((resolve) => setTimeout(resolve, 1000));
    return (await stall()) < 50;
  }, 60000, 'the article shown');

  async function typeArticle() {
    await editor.within(async () => {
      await driver.executeScript('editor.focus()');
      for (let i = 0; i < 10; i += 1) {
        await driver.actions().sendKeys('x').perform();
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    });
  }

  async function measure(query, expectCount) {
    await editor.execute('if (search) search.close(); editor.setCursor({ line: 0, ch: 0 }); editor.focus()');
    await editor.within(async () => {
      await driver.actions().keyDown(Key.CONTROL).sendKeys('f').keyUp(Key.CONTROL).perform();
    });
    await editor.execute('const box = document.querySelector("[data-option=regexp]"); if (!box.checked) box.click();'
      + 'const input = document.querySelector(".find-input"); input.value = ""; input.focus()');
    await resetStall();
    await editor.within(() => driver.actions().sendKeys(query).perform());
    await waitFor(async () => expectCount(await countText()), 30000, `the answer for ${query}`);
    const typingQuery = await stall();
    await resetStall();
    await typeArticle();
    // The pause before searching again and the time limit.
    await new Promise((resolve) => setTimeout(resolve, 1600));
    await waitFor(async () => expectCount(await countText()), 30000, `the answer again for ${query}`);
    const typingArticle = await stall();
    if (await previewGaveUp()) console.log(`the preview gave up on a conversion while typing with ${query}`);
    await editor.execute('search.close()');
    return { typingQuery, typingArticle };
  }

  const preview = frame(driver, 'rightFrame');
  if (process.env.HOLD_PREVIEW) await preview.execute('holdRenders()');
  const previewGaveUp = () => preview.execute('return document.getElementById("render-notice") !== null');
  const rows = [];
  for (const pattern of patterns) rows.push([pattern, await measure(pattern, (text) => text === slowText)]);
  rows.push(['lazy dog', await measure('lazy dog', (text) => /^\d/.test(text ?? ''))]);
  await editor.execute('editor.setCursor({ line: 0, ch: 0 })');
  await resetStall();
  await typeArticle();
  await new Promise((resolve) => setTimeout(resolve, 400));
  const closed = await stall();

  console.log(`Longest stall of the editor's page, article of ${article.length} characters`);
  console.log('query                 typing the query  typing the article');
  for (const [query, { typingQuery, typingArticle }] of rows) {
    console.log(`${query.padEnd(22)}${`${typingQuery.toFixed(0)} ms`.padEnd(18)}${typingArticle.toFixed(0)} ms`);
  }
  console.log(`${'(panel closed)'.padEnd(22)}${'-'.padEnd(18)}${closed.toFixed(0)} ms`);
} finally {
  await app.quit();
}
