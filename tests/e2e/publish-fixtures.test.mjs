// Fixture articles converted for every platform in the real preview, compared with the
// expected outputs kept beside them (tests/publish/fixtures/<case>.<platform>.*).
// UPDATE_FIXTURES=1 writes the outputs instead; review them by eye before committing.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, startLoopbackServer, waitFor } from '../support/program.mjs';
import {
  waitForPreview, setPreviewStyles, setPreviewArticle, addPreviewFootnotes, useImageHost, convert,
} from '../support/preview-driver.mjs';

const fixtures = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../publish/fixtures');
const update = process.env.UPDATE_FIXTURES === '1';

const outputs = {
  gzh: { converter: 'getContentForGzh', ext: 'html' },
  toutiao: { converter: 'getContent', ext: 'html' },
  zhihu: { converter: 'getContentWithMathImg', ext: 'html' },
  juejin: { converter: 'getPostprocessMarkdown', ext: 'md' },
  medium: { converter: 'getContentForMedium', ext: 'html' },
};
const allPlatforms = Object.keys(outputs);

const cases = [
  { name: 'headings-quotes', article: 'headings-quotes', theme: 'gzh_default' },
  { name: 'headings-quotes-phycat', article: 'headings-quotes', theme: 'phycat', platforms: ['gzh'] },
  { name: 'headings-quotes-pie', article: 'headings-quotes', theme: 'pie', platforms: ['gzh'] },
  { name: 'code-blocks-mac', article: 'code-blocks', theme: 'gzh_default', macStyle: true },
  { name: 'code-blocks', article: 'code-blocks', theme: 'gzh_default', highlight: 'atom-one-dark', platforms: ['gzh'] },
  { name: 'tables-lists', article: 'tables-lists', theme: 'gzh_default' },
  { name: 'formulas', article: 'formulas', theme: 'gzh_default' },
  { name: 'links-images', article: 'links-images', theme: 'gzh_default', footnotes: true, hostedImage: true },
];

// Stand-in for WeChat's image CDN: its address varies per run, so fixtures hold a token.
const CDN_TOKEN = '{{CDN}}';
const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

let app;
let cdn;

before(async () => {
  cdn = await startLoopbackServer((request, response) => {
    response.writeHead(200, { 'content-type': 'image/png' });
    response.end(png);
  });
  app = await launch();
  await useImageHost(app, cdn.url);
  await waitForPreview(app.driver);
});

after(async () => {
  await app?.quit();
  await cdn?.close();
});

for (const entry of cases) {
  test(`fixture ${entry.name}`, async () => {
    const markdown = fs.readFileSync(path.join(fixtures, `${entry.article}.md`), 'utf8')
      .split(CDN_TOKEN).join(cdn.url);
    await setPreviewStyles(app.driver, entry);
    await setPreviewArticle(app.driver, markdown);
    if (entry.footnotes) await addPreviewFootnotes(app.driver);
    // The preview shows the hosted image through its downloaded copy; outputs must not.
    if (entry.hostedImage) {
      await waitFor(() => app.driver.executeScript(`
        const image = document.getElementById('rightFrame').contentWindow.document.querySelector('img[data-src]');
        return Boolean(image) && image.getAttribute('src').startsWith('data:image/png;base64,');`),
      10000, 'the hosted image to show through its downloaded copy');
    }

    for (const platform of entry.platforms ?? allPlatforms) {
      const { converter, ext } = outputs[platform];
      const output = await convert(app.driver, converter);
      assert.equal(typeof output, 'string', `${platform}: ${JSON.stringify(output)}`);
      const actual = output.split(cdn.url).join(CDN_TOKEN);
      const file = path.join(fixtures, `${entry.name}.${platform}.${ext}`);
      if (update) fs.writeFileSync(file, actual);
      else assert.equal(actual, fs.readFileSync(file, 'utf8'), `${platform} output differs from ${file}`);
    }

    // The fast rule matching must give exactly what the straightforward one gives.
    if ((entry.platforms ?? allPlatforms).includes('gzh')) {
      const plain = await convert(app.driver, 'getContentForGzh', { plain: true });
      assert.equal(await convert(app.driver, 'getContentForGzh'), plain);
    }
  });
}
