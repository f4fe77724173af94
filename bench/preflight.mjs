#!/usr/bin/env node
// Cost of the WeChat pre-flight status per render in the real program, on generated
// articles of about 15k and 150k characters (formulas, code blocks, tables, links and
// images): the whole check as it runs after a render (the WeChat conversion of the
// article, then measuring the copy and collecting the findings), and the measuring and
// findings alone, and the longest stretch of the check during which a key typed would
// wait. The check runs once the writer pauses, never on the keystroke path.
//
//   tests/e2e/run.sh bench/preflight.mjs        RUNS=20 for more runs per size
import { launch, frame, waitFor } from '../tests/support/program.mjs';
import fs from 'node:fs';
import { generateArticle } from '../tests/support/corpus.mjs';
import { installStallMeter, median } from '../tests/support/measures.mjs';

const runs = Number(process.env.RUNS || 9);
const sizes = [15000, 150000];

const app = await launch();
try {
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 600000 });
  await installStallMeter(driver);
  await waitFor(() => driver.executeScript('return typeof preflightResult !== "undefined" && preflightResult !== null'),
    30000, 'the first check');
  for (const size of sizes) {
    const article = generateArticle(size);
    await frame(driver, 'leftFrame').execute('setContent(arguments[0])', article);
    await waitFor(() => driver.executeScript(
      'return preflightResult && preflightResult.markdown === arguments[0]', article), 60000, 'the check of the article');
    const times = await driver.executeAsyncScript(`
      const [count, done] = arguments;
      (async () => {
        const whole = [];
        const measuring = [];
        const held = [];
        const preview = frameWindow('rightFrame');
        for (let i = 0; i < count; i++) {
          // A change that leaves the article as it was: the check converts afresh.
          const article = preview.document.getElementById('tavrin');
          article.setAttribute('data-bench', '');
          article.removeAttribute('data-bench');
          const meter = benchStallMeter();
          const start = performance.now();
          await runPreflightCheck();
          whole.push(performance.now() - start);
          meter.stop();
          held.push(meter.longest());
          const html = await preview.getContentForGzh();
          const from = performance.now();
          await checkCopy(html, content, preview.document);
          measuring.push(performance.now() - from);
        }
        return { whole, measuring, held, level: preflightResult.level, figures: preflightResult.figures };
      })().then(done, (error) => done({ error: String(error) }));`, runs);
    if (times.error) throw new Error(times.error);
    console.log(`${article.length} characters (${times.figures.characters} in the copy, ${times.figures.bytes} bytes, ${times.level}): `
      + `status per render ${median(times.whole).toFixed(1)} ms median (min ${Math.min(...times.whole).toFixed(1)}), `
      + `of which measuring and findings ${median(times.measuring).toFixed(1)} ms; `
      + `longest time the page could not take a key ${median(times.held).toFixed(1)} ms median (min ${Math.min(...times.held).toFixed(1)})`);
  }
} finally {
  await app.quit();
}
console.log(`load average at the end: ${fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
