// The article and the WeChat theme across starts of the program.

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, frame, waitFor } from '../support/program.mjs';
import {
  sampleArticle, waitForArticle, editorText, storedArticle, typeInEditor, isShown, closeAndRestart,
} from '../support/workbench.mjs';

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

test('a start restores the newer of the two kept copies; a copy without a time keeps the older order', async () => {
  const file = path.join(app.dataDir, 'lastArticle.md');
  const now = Date.now();
  const local = 'Local storage copy: localmarker.';
  const kept = 'Host copy: hostmarker.';
  const cases = [
    { name: 'another window wrote the host copy last', localTime: now - 60000, fileTime: now - 30000, restored: kept },
    { name: 'local storage is newer', localTime: now - 10000, fileTime: now - 30000, restored: local },
    { name: 'local storage written by an older version, without a time', localTime: null, fileTime: now - 30000, restored: local },
  ];
  for (const { name, localTime, fileTime, restored } of cases) {
    // The start before has written its article back to both copies; then both are planted.
    const previous = await editorText(app.driver);
    await waitFor(async () => (await storedArticle(app.driver)) === previous
      && fs.existsSync(file) && fs.readFileSync(file, 'utf8') === previous, 5000, 'the restored article kept');
    await app.driver.executeScript(`localStorage.setItem('lastArticle', arguments[0]);
      if (arguments[1] === null) localStorage.removeItem('lastArticleTime');
      else localStorage.setItem('lastArticleTime', JSON.stringify({ time: arguments[1], length: arguments[0].length }));`,
    local, localTime);
    fs.writeFileSync(file, kept);
    fs.utimesSync(file, fileTime / 1000, fileTime / 1000);
    await closeAndRestart(app);
    assert.equal(await waitForArticle(app.driver), restored, name);
  }
  // Typing keeps the time of the change with both copies.
  await typeInEditor(app.driver, 'Typed. ');
  const typed = await editorText(app.driver);
  await waitFor(() => fs.readFileSync(file, 'utf8') === typed, 5000, 'the typed text kept');
  const record = JSON.parse(await app.driver.executeScript('return localStorage.getItem("lastArticleTime")'));
  assert.equal(record.length, typed.length);
  assert.ok(Math.abs(fs.statSync(file).mtimeMs - record.time) < 1, `${fs.statSync(file).mtimeMs} ${record.time}`);
});
