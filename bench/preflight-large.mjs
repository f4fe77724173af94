#!/usr/bin/env node
// The WeChat pre-flight check on very large articles (50,000 images; 100,000 links; a
// table of 3,000 rows by 40 columns): how long after the text is set the status shows
// that text, the longest stretch during which the page could not take a key (while the
// article renders and while it is checked), and how long one check of the finished render
// takes. The check is bounded: it lists the first findings of each kind and counts the rest.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/preflight-large.mjs
//   (ONLY=images, ONLY=links or ONLY=table for one article)
import { launch, frame, waitFor } from '../tests/support/program.mjs';
import fs from 'node:fs';
import { installStallMeter } from '../tests/support/measures.mjs';

const articles = {
  images: () => `# 图片\n\n${Array.from({ length: 50000 }, (_, i) => `![](pics/${i}.png)`).join('\n')}\n`,
  links: () => `# 链接\n\n${Array.from({ length: 100000 }, (_, i) => `[l${i}](https://example.com/${i})`).join(' ')}\n`,
  table: () => {
    const row = (cell) => `| ${Array.from({ length: 40 }, cell).join(' | ')} |`;
    const rows = Array.from({ length: 3000 }, (_, r) => row((_, c) => `r${r}c${c}`));
    return ['# 表格', '', row((_, c) => `h${c}`), row(() => '---'), ...rows].join('\n') + '\n';
  },
};
const chosen = process.env.ONLY ? [process.env.ONLY] : Object.keys(articles);

const app = await launch();
try {
  const { driver } = app;
  await driver.manage().setTimeouts({ script: 900000 });
  await waitFor(() => driver.executeScript('return typeof preflightResult !== "undefined" && preflightResult !== null'),
    30000, 'the first check');
  for (const name of chosen) {
    const article = articles[name]();
    // From the text set until its status shows.
    await installStallMeter(driver);
    await driver.executeScript('window.benchArrival = { meter: benchStallMeter(), started: performance.now() }');
    await frame(driver, 'leftFrame').execute('setContent(arguments[0])', article);
    // Compared in the page: the article is not sent again at every poll.
    await driver.executeScript('window.benchArticle = arguments[0]', article);
    await waitFor(() => driver.executeScript(
      'return preflightResult && preflightResult.markdown === benchArticle'), 600000, 'the check of the article');
    const arrival = await driver.executeScript(`benchArrival.meter.stop();
      return { after: performance.now() - benchArrival.started, longest: benchArrival.meter.longest() };`);
    console.error(`${name}: status up to date after ${(arrival.after / 1000).toFixed(1)} s; checking again`);
    const check = await driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      (async () => {
        const preview = frameWindow('rightFrame');
        const article = preview.document.getElementById('tavrin');
        // A change that leaves the article as it was: the check converts afresh.
        article.setAttribute('data-bench', '');
        article.removeAttribute('data-bench');
        const meter = benchStallMeter();
        const start = performance.now();
        const result = await runPreflightCheck();
        const whole = performance.now() - start;
        const stallInCheck = meter.longest();
        // The same two parts on their own: the WeChat conversion, then measuring and findings.
        article.setAttribute('data-bench', '');
        article.removeAttribute('data-bench');
        meter.reset();
        const html = await preview.getContentForGzh({ background: true });
        const stallInConversion = meter.longest();
        meter.reset();
        await checkCopy(html, content, preview.document, preflightPause);
        const stallInMeasuring = meter.longest();
        meter.stop();
        const shown = result ? result.findings.length : 0;
        const total = result ? result.findingCount ?? shown : 0;
        return { whole, longest: stallInCheck, stallInConversion, stallInMeasuring, shown, total, level: result && result.level };
      })().then(done, (error) => done({ error: String(error) }));`);
    if (check.error) throw new Error(check.error);
    console.log(`${name} (${article.length} characters): status up to date ${(arrival.after / 1000).toFixed(1)} s after the text was set, `
      + `longest stall meanwhile ${arrival.longest.toFixed(0)} ms; one check ${check.whole.toFixed(0)} ms, `
      + `longest stall in it ${check.longest.toFixed(0)} ms (in the conversion ${check.stallInConversion.toFixed(0)} ms, `
      + `in measuring and findings ${check.stallInMeasuring.toFixed(0)} ms); ${check.shown} findings listed of ${check.total}, level ${check.level}`);
  }
} finally {
  await app.quit();
}
console.log(`load average at the end: ${fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')}`);
