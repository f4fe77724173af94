// The copy button end to end: for each platform the clipboard holds what that
// platform's converter makes, as HTML for four of them and as plain text for Juejin,
// and the button confirms with the check mark; failures change nothing.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { launch, waitFor } from '../support/program.mjs';
import { waitForPreview, setPreviewStyles, convert } from '../support/preview-driver.mjs';

const article = [
  '---',
  'title: Copy test',
  'description: Every platform',
  '---',
  '',
  '## Heading',
  '',
  'Inline $x^2$ formula and a [link](https://example.com).',
  '',
  '```js',
  'let a = 1;',
  '```',
  '',
].join('\n');
const postprocessed = '# Copy test\n\n> Every platform\n\n' + article.split('---\n\n')[1];

const platforms = [
  { id: 'gzh', converter: 'getContentForGzh', marker: 'data-provider="Tavrin"' },
  { id: 'toutiao', converter: 'getContent', marker: '<img src="data:image/svg+xml,' },
  { id: 'zhihu', converter: 'getContentWithMathImg', marker: 'data-eeimg="true"' },
  { id: 'medium', converter: 'getContentForMedium', marker: 'data-code-block-mode="2"' },
];

let app;

const copyIcon = () => app.driver.executeScript(
  "return document.querySelector('#copyButton use').getAttribute('href');");

async function showArticle(markdown) {
  await app.driver.executeScript(`
    window.rendersBefore = document.getElementById('rightFrame').contentWindow.renderCount();
    document.getElementById('leftFrame').contentWindow.setContent(arguments[0]);`, markdown);
  // The preview keeps its article element and patches it.
  await waitFor(() => app.driver.executeScript(`
    const preview = document.getElementById('rightFrame').contentWindow;
    const article = preview.document.getElementById('tavrin');
    return preview.renderCount() > window.rendersBefore && !preview.isRendering()
      && Boolean(article) && article.textContent.includes('Heading');`),
  30000, 'the preview to show the article');
}

// Clicks a platform button and waits until the preview holds that platform's theme.
async function choosePlatform(id) {
  await app.driver.executeScript(`
    document.getElementById('rightFrame').contentWindow.document.getElementById('theme')
      .setAttribute('data-replaced', '');`);
  await app.driver.findElement({ id: `${id}-button` }).click();
  await waitFor(() => app.driver.executeScript(`
    const layer = document.getElementById('rightFrame').contentWindow.document.getElementById('theme');
    return platform === arguments[0] && Boolean(layer) && !layer.hasAttribute('data-replaced');`, id),
  10000, `platform ${id}`);
}

// Presses the copy button and waits for the check mark and then the clipboard icon.
async function copyWithButton() {
  await app.driver.findElement({ id: 'copyButton' }).click();
  await waitFor(async () => (await copyIcon()) === '#checkIcon', 10000, 'the check mark');
  await waitFor(async () => (await copyIcon()) === '#clipboardIcon', 5000, 'the clipboard icon to return');
}

// Runs the copy action itself and resolves once it has completed.
function runCopy() {
  return app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    onCopy(document.getElementById('copyButton')).then(() => done(null), (error) => done(String(error)));`);
}

before(async () => {
  app = await launch();
  await waitForPreview(app.driver);
  await showArticle(article);
});

after(async () => {
  await app?.quit();
});

for (const platform of platforms) {
  test(`copy on ${platform.id} puts the converter's HTML on the clipboard`, async () => {
    await choosePlatform(platform.id);
    await copyWithButton();
    const targets = app.clipboardTargets();
    assert.ok(targets.includes('text/html'), targets.join(' '));
    assert.ok(!targets.some((t) => /^(UTF8_STRING|STRING|TEXT|text\/plain)/.test(t)), targets.join(' '));
    const html = app.clipboard('text/html');
    assert.ok(html.includes(platform.marker), html.slice(0, 300));
    assert.equal(html, await convert(app.driver, platform.converter));
  });
}

test('copy on juejin puts the post-processed Markdown on the clipboard as plain text', async () => {
  await choosePlatform('juejin');
  await copyWithButton();
  const targets = app.clipboardTargets();
  assert.ok(!targets.includes('text/html'), targets.join(' '));
  assert.equal(app.clipboard('UTF8_STRING'), postprocessed);
});

test('a failed WeChat conversion leaves the clipboard and the icon alone and shows nothing', async () => {
  await choosePlatform('toutiao');
  await runCopy();
  await waitFor(async () => (await copyIcon()) === '#clipboardIcon', 5000, 'the clipboard icon');
  const before = app.clipboard('text/html');
  await choosePlatform('gzh');
  await setPreviewStyles(app.driver, { themeText: '#tavrin p:no-such-state{color:red}' });
  assert.equal(await runCopy(), null);
  assert.equal(await copyIcon(), '#clipboardIcon');
  assert.equal(app.clipboard('text/html'), before);
  assert.deepEqual(app.messages(), []);
  await setPreviewStyles(app.driver, { theme: 'gzh_default' });
});

// The clipboard command gets whatever the converter returned, an empty text included,
// so a paste never gives what was copied before.
test('an empty Juejin article copies an empty text and confirms', async () => {
  await choosePlatform('toutiao');
  await copyWithButton();
  await choosePlatform('juejin');
  await app.driver.executeScript(`
    window.rendersBefore = document.getElementById('rightFrame').contentWindow.renderCount();
    document.getElementById('leftFrame').contentWindow.setContent('');`);
  await waitFor(() => app.driver.executeScript(`
    const preview = document.getElementById('rightFrame').contentWindow;
    const article = preview.document.getElementById('tavrin');
    return preview.renderCount() > window.rendersBefore && !preview.isRendering()
      && Boolean(article) && article.innerHTML === '';`), 30000, 'the empty article');
  assert.equal(await convert(app.driver, 'getPostprocessMarkdown'), '');
  await copyWithButton();
  const targets = app.clipboardTargets();
  assert.ok(!targets.includes('text/html'), targets.join(' '));
  assert.equal(app.clipboard('UTF8_STRING'), '');
  await showArticle(article);
});

test('with no article rendered the HTML copies put an empty text on the clipboard', async () => {
  await app.driver.executeScript(
    "document.getElementById('rightFrame').contentWindow.document.getElementById('tavrin').remove();");
  for (const id of ['gzh', 'toutiao', 'zhihu', 'medium']) {
    await choosePlatform('juejin');
    await copyWithButton();
    await choosePlatform(id);
    await copyWithButton();
    assert.equal(app.clipboard('text/html'), '', id);
  }
  assert.deepEqual(app.messages(), []);
});
