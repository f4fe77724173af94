#!/usr/bin/env node
// Cost of pointing an article's local images at the host, per render, in the real
// program: the article's HTML parsed into a template (what every render with images
// does) with and without the local-image step, for generated articles of about 15k and
// 150k characters whose image addresses are relative paths, with a folder to resolve
// them against.
//
//   tests/e2e/run.sh bench/local-images.mjs      (ROUNDS=200 for more rounds)
import { launch } from '../tests/support/program.mjs';
import { generateArticle } from '../tests/support/corpus.mjs';

const rounds = Number(process.env.ROUNDS || 100);

const app = await launch();
try {
  const { driver } = app;
  await driver.get('tavrin://localhost/markdown_preview.html');
  await driver.wait(async () => driver.executeScript('return typeof showLocalImages === "function" && typeof markdownParser === "object"'), 20000);
  for (const size of [15000, 150000]) {
    const article = generateArticle(size, 3);
    const result = await driver.executeScript(`
      const [article, rounds] = arguments;
      localStorage.setItem('lastArticleFolder', '/home/writer/notes');
      const html = markdownParser.parse(article);
      // The page's clock is coarse (whole milliseconds): each figure is a mean over the
      // rounds, taken in turns so that both kinds see the same collector work.
      const templates = [];
      const parse = () => {
        const template = document.createElement('template');
        template.innerHTML = html;
        templates.push(template);
        return template;
      };
      let plain = 0;
      let mapped = 0;
      for (let i = 0; i < rounds; i += 1) {
        let start = performance.now();
        parse();
        plain += performance.now() - start;
        start = performance.now();
        showLocalImages(parse().content);
        mapped += performance.now() - start;
        if (templates.length > 20) templates.length = 0;
      }
      plain /= rounds;
      mapped /= rounds;
      const probe = document.createElement('template');
      probe.innerHTML = html;
      showLocalImages(probe.content);
      localStorage.removeItem('lastArticleFolder');
      return { length: article.length, images: probe.content.querySelectorAll('img[data-local-src]').length, plain, mapped };`,
    article, rounds);
    console.log(`${result.length} characters, ${result.images} local images: parse ${result.plain.toFixed(2)} ms, `
      + `parse and local images ${result.mapped.toFixed(2)} ms (mean of ${rounds})`);
  }
} finally {
  await app.quit();
}
