// The article and the WeChat theme across starts of the program.

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, frame, waitFor } from './harness/index.mjs';
import {
  sampleArticle, waitForArticle, editorText, storedArticle, typeInEditor, isShown, closeAndRestart,
} from './workbench-helpers.mjs';

const app = await launch();
after(() => app.quit());

function selectedItems(driver) {
  return driver.executeScript(
    'return [...document.querySelectorAll("#gzhThemeSelector li.selected")].map((li) => li.id)');
}

test('first start shows the sample article with gzh_default marked, phone width', async () => {
  const { driver } = app;
  assert.equal(await waitForArticle(driver), sampleArticle);
  await waitFor(async () => (await storedArticle(driver)) === sampleArticle, 5000, 'the sample stored');
  assert.deepEqual(await selectedItems(driver), ['gzh_default']);
  const items = await driver.executeScript(
    'return [...document.querySelectorAll("#gzhThemeSelector li")].map((li) => li.id)');
  assert.deepEqual(items.slice(0, 8),
    ['gzh_default', 'orangeheart', 'rainbow', 'lapis', 'pie', 'maize', 'purple', 'phycat']);
  assert.equal(await driver.executeScript('return previewMode'), 'style.css');
  assert.equal(await isShown(driver, 'themeOverlay'), false);
  assert.deepEqual(app.messages(), []);
});

test('a restart brings back the edited article and the chosen WeChat theme', async () => {
  const { driver } = app;
  await frame(driver, 'leftFrame').execute('editor.setCursor(0, 0)');
  await typeInEditor(driver, 'Edited before restart. ');
  const edited = await editorText(driver);
  assert.ok(edited.startsWith('Edited before restart. ---'), edited.slice(0, 40));
  await driver.findElement({ id: 'gzhThemeButton' }).click();
  await driver.findElement({ id: 'lapis' }).click();
  await waitFor(async () => (await driver.executeScript('return localStorage.getItem("gzhTheme")')) === 'lapis',
    5000, 'lapis stored');

  await closeAndRestart(app);
  assert.equal(await waitForArticle(app.driver), edited);
  await waitFor(async () => (await selectedItems(app.driver)).join() === 'lapis', 5000, 'lapis marked');
  assert.equal(await app.driver.executeScript('return selectedTheme'), 'lapis');
  assert.equal(await app.driver.executeScript('return previewMode'), 'style.css');
});

test('an emptied article is stored empty and replaced by the sample at the next start', async () => {
  await frame(app.driver, 'leftFrame').execute('editor.setValue("")');
  await waitFor(async () => (await storedArticle(app.driver)) === '', 5000, 'the empty article stored');
  await closeAndRestart(app);
  assert.equal(await waitForArticle(app.driver), sampleArticle);
});

test('a stored theme that cannot be read is reported at start', async () => {
  // The start-up's own theme change stores its theme once the preview has it; only
  // after that may the test plant its unreadable one.
  await waitFor(() => frame(app.driver, 'rightFrame').execute('return customCss !== ""'), 10000,
    'the stored theme applied');
  await app.driver.executeScript('localStorage.setItem("gzhTheme", "no_such_theme")');
  await closeAndRestart(app);
  await waitFor(() => app.messages().length > 0, 10000, 'a message box');
  const [message] = app.messages();
  assert.equal(message.title, 'Error reading file');
  assert.match(message.text, /no_such_theme/);
  // The article is loaded all the same: it comes before the theme.
  assert.equal(await waitForArticle(app.driver), sampleArticle);
});
