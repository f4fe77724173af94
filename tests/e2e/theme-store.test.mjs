// The user's own themes in the real program, in one session that builds on itself:
// from none to three themes and back, created, edited, cancelled, imported, deleted,
// restored at the next start, and a database that cannot be read.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, frame, waitFor } from '../support/program.mjs';
import { assetText, closeAndRestart, waitForArticle } from '../support/workbench.mjs';
import {
  builtinIds, storedRows, listIds, selectedIds, isEditorOpen, editorContent, markThemeLayer,
  waitForNewThemeLayer, openEditorFromList, typeAtEnd, clickFooterButton, waitForClosedEditor, settleEditorDialog,
} from '../support/theme-store.mjs';

const fixtures = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../themes/fixtures/import');
const isoTime = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;

let app;
let driver;

before(async () => {
  app = await launch();
  driver = app.driver;
  await waitForArticle(driver);
  await waitFor(() => frame(driver, 'rightFrame').execute('return typeof customCss === "string" && customCss !== ""'),
    10000, 'the start-up theme in the preview');
});

after(() => app?.quit());

function overlayLook() {
  return driver.executeScript(`
    const overlay = document.getElementById('themeOverlay');
    const shown = overlay.style.display;
    overlay.style.display = 'block';
    const look = { inline: overlay.style.height, height: getComputedStyle(overlay).height };
    overlay.style.display = shown;
    return look;`);
}

function createEntry() {
  return driver.executeScript(`
    const item = document.getElementById('create-theme');
    return item && { text: item.firstElementChild.textContent, border: item.classList.contains('border-li') };`);
}

async function chooseFromList(id) {
  await markThemeLayer(driver, 'rightFrame');
  await driver.findElement({ id: 'gzhThemeButton' }).click();
  await driver.findElement({ id }).click();
  await driver.executeScript('hideThemeOverlay()');
  await waitForNewThemeLayer(driver, 'rightFrame', `the theme ${id} in the preview`);
}

// Creates a theme from the current one and saves it unchanged; yields the new row.
async function createFromCurrent() {
  const before = (await storedRows(driver)).length;
  const current = await driver.executeScript('return selectedTheme');
  const text = current.startsWith('customTheme')
    ? (await storedRows(driver)).find((row) => `customTheme${row.id}` === current).content
    : await assetText(driver, `themes/${current}.css`);
  await openEditorFromList(driver, 'create-theme', text);
  await clickFooterButton(driver, '保存');
  await waitForClosedEditor(driver);
  const rows = await storedRows(driver);
  assert.equal(rows.length, before + 1);
  const created = rows[rows.length - 1];
  await waitFor(async () => (await listIds(driver)).includes(`customTheme${created.id}`), 15000, 'the new entry');
  return created;
}

function previewStyle(selector, property) {
  return frame(driver, 'rightFrame').execute(
    'return getComputedStyle(document.querySelector(arguments[0])).getPropertyValue(arguments[1])', selector, property);
}

test('with no custom theme the list holds the built-in themes and the create entry', async () => {
  assert.deepEqual(await listIds(driver), [...builtinIds, 'create-theme']);
  assert.deepEqual(await createEntry(), { text: '创建新主题', border: true });
  assert.deepEqual(await overlayLook(), { inline: '', height: '240px' });
  assert.deepEqual(await storedRows(driver), []);
});

test('a new theme starts as a copy of the current one and joins the list unselected', async () => {
  await chooseFromList('lapis');
  await driver.findElement({ id: 'gzhThemeButton' }).click();
  await driver.findElement({ css: '#create-theme > span:last-child' }).click();
  const lapis = await assetText(driver, 'themes/lapis.css');
  await waitFor(async () => (await editorContent(driver)) === lapis, 15000, 'the editor on the text of lapis');
  await settleEditorDialog(driver);
  assert.equal(await driver.executeScript('return document.getElementById("btnDeleteTheme")'), null);
  assert.equal(await driver.executeScript('return getComputedStyle(document.getElementById("themeOverlay")).display'),
    'none');
  await clickFooterButton(driver, '保存');
  await waitForClosedEditor(driver);
  await waitFor(async () => (await listIds(driver)).includes('customTheme1'), 15000, 'the new entry');
  assert.deepEqual(await listIds(driver), [...builtinIds, 'customTheme1', 'create-theme']);
  assert.deepEqual(await selectedIds(driver), ['lapis']);
  assert.equal(await driver.executeScript('return localStorage.getItem("gzhTheme")'), 'lapis');
  const entry = await driver.executeScript(`
    const item = document.getElementById('customTheme1');
    return { name: item.firstElementChild.textContent, border: item.classList.contains('border-li'),
      icon: item.querySelector('svg use').getAttribute('href') };`);
  assert.deepEqual(entry, { name: '自定义主题', border: true, icon: '#editIcon' });
  assert.deepEqual(await overlayLook(), { inline: '265px', height: '265px' });
  const [row] = await storedRows(driver);
  assert.deepEqual({ id: row.id, name: row.name, content: row.content }, { id: 1, name: '自定义主题', content: lapis });
  assert.match(row.createdAt, isoTime);
});

test('editing selects the theme; cancelling stores nothing and keeps its look', async () => {
  const [stored] = await storedRows(driver);
  await markThemeLayer(driver, 'rightFrame');
  await openEditorFromList(driver, 'customTheme1', stored.content);
  await waitForNewThemeLayer(driver, 'rightFrame', 'the custom theme in the preview');
  assert.deepEqual(await selectedIds(driver), ['customTheme1']);
  assert.equal(await driver.executeScript('return localStorage.getItem("gzhTheme")'), 'customTheme1');
  const look = await previewStyle('#tavrin h2 span', 'color');
  await typeAtEnd(driver, '#tavrin h2 span { color: rgb(9, 8, 7); }');
  await waitFor(() => frame(driver, 'cssRightFrame').execute(
    'return getComputedStyle(document.querySelector("#tavrin h2 span")).color === "rgb(9, 8, 7)"'), 5000,
  'the typed colour in the theme preview');
  await clickFooterButton(driver, '取消');
  await waitForClosedEditor(driver);
  assert.deepEqual(await storedRows(driver), [stored]);
  assert.equal(await previewStyle('#tavrin h2 span', 'color'), look);
  // A later change of the code-block settings sends the stored look again, not the draft.
  await markThemeLayer(driver, 'rightFrame');
  await driver.executeScript('messageHandlers.onHighlightChange.handle({ value: codeblockSettings })');
  await waitForNewThemeLayer(driver, 'rightFrame', 'the theme sent again');
  assert.equal(await previewStyle('#tavrin h2 span', 'color'), look);
  assert.equal(await frame(driver, 'rightFrame').execute('return customCss.includes("9, 8, 7")'), false);
});

test('saving an edited theme shows its new look in the preview and the WeChat copy', async () => {
  const [stored] = await storedRows(driver);
  await openEditorFromList(driver, 'customTheme1', stored.content);
  assert.equal(await driver.executeScript('return document.getElementById("footerButtonContainer").firstElementChild.id'),
    'btnDeleteTheme');
  await typeAtEnd(driver, '#tavrin h2 span { color: rgb(1, 2, 3); }');
  await waitFor(async () => (await editorContent(driver)).endsWith('rgb(1, 2, 3); }'), 5000, 'the typed rule');
  await markThemeLayer(driver, 'rightFrame');
  await clickFooterButton(driver, '保存');
  await waitForClosedEditor(driver);
  await waitForNewThemeLayer(driver, 'rightFrame', 'the saved theme in the preview');
  assert.equal(await previewStyle('#tavrin h2 span', 'color'), 'rgb(1, 2, 3)');
  const [row] = await storedRows(driver);
  assert.ok(row.content.endsWith('#tavrin h2 span { color: rgb(1, 2, 3); }'), row.content.slice(-80));
  assert.ok(row.createdAt > stored.createdAt, `${row.createdAt} after ${stored.createdAt}`);
  assert.deepEqual(await selectedIds(driver), ['customTheme1']);

  await driver.findElement({ id: 'copyButton' }).click();
  const html = await waitFor(() => {
    try {
      const text = app.clipboard('text/html');
      return text.includes('rgb(1, 2, 3)') ? text : null;
    } catch {
      return null;
    }
  }, 10000, 'the WeChat copy with the edited colour');
  assert.match(html, /<h2[^>]*>\s*<span[^>]*style="[^"]*color: rgb\(1, 2, 3\)/);
});

test('two themes keep the create entry, three take it away; the overlay grows to 290px', async () => {
  await createFromCurrent();
  assert.deepEqual(await listIds(driver), [...builtinIds, 'customTheme1', 'customTheme2', 'create-theme']);
  assert.deepEqual(await overlayLook(), { inline: '290px', height: '290px' });
  const third = await createFromCurrent();
  assert.equal(third.id, 3);
  assert.deepEqual(await listIds(driver), [...builtinIds, 'customTheme1', 'customTheme2', 'customTheme3']);
  assert.deepEqual(await overlayLook(), { inline: '290px', height: '290px' });
  assert.deepEqual(await driver.executeScript(
    'return [...document.querySelectorAll("#gzhThemeSelector li.border-li")].map((li) => li.id)'), ['customTheme1']);
});

test('deleting falls back to gzh_default, and ids are not given out again', async () => {
  const rows = await storedRows(driver);
  await openEditorFromList(driver, 'customTheme3', rows[2].content);
  await markThemeLayer(driver, 'rightFrame');
  await clickFooterButton(driver, '删除');
  await waitForClosedEditor(driver);
  await waitForNewThemeLayer(driver, 'rightFrame', 'gzh_default in the preview');
  assert.deepEqual(await listIds(driver), [...builtinIds, 'customTheme1', 'customTheme2', 'create-theme']);
  assert.deepEqual(await selectedIds(driver), ['gzh_default']);
  assert.equal(await driver.executeScript('return localStorage.getItem("gzhTheme")'), 'gzh_default');
  assert.equal(await frame(driver, 'rightFrame').execute('return document.getElementById("theme").textContent'),
    await frame(driver, 'rightFrame').execute('return customCss'));
  assert.deepEqual((await storedRows(driver)).map((row) => row.id), [1, 2]);

  const next = await createFromCurrent();
  assert.equal(next.id, 4);
  assert.deepEqual(await listIds(driver), [...builtinIds, 'customTheme1', 'customTheme2', 'customTheme4']);
});

test('importing converts the file into the editor, stores it only on saving, and reports failures', async () => {
  const rows = await storedRows(driver);
  await openEditorFromList(driver, 'customTheme4', rows[2].content);
  const broken = path.join(app.runDir, 'broken.css');
  fs.writeFileSync(broken, 'h1 { color: "unclosed }');
  app.setDialogs([
    { cancel: true },
    { path: path.join(fixtures, 'wechat-editor.css') },
    { path: broken },
    { path: path.join(app.runDir, 'missing.css') },
  ]);
  const importButton = await driver.findElement({ css: 'button[aria-label="Import CSS file"]' });
  await importButton.click();
  const expected = fs.readFileSync(path.join(fixtures, 'wechat-editor.out.css'), 'utf8');
  await importButton.click();
  await waitFor(async () => (await editorContent(driver)) === expected, 10000, 'the imported theme in the editor');
  await waitFor(() => driver.executeScript('return customThemeDraft === arguments[0]', expected), 5000, 'the draft');
  assert.equal(await frame(driver, 'cssRightFrame').execute(
    'return getComputedStyle(document.querySelector("#tavrin h2 span")).color'), 'rgb(14, 136, 235)');
  assert.deepEqual(await storedRows(driver), rows);
  assert.deepEqual(app.messages(), []);

  for (const cause of [/CssSyntaxError|Unclosed/, /missing\.css/]) {
    const shown = app.messages().length;
    await importButton.click();
    await waitFor(() => app.messages().length > shown, 10000, 'the failure message');
    const message = app.messages()[shown];
    assert.equal(message.title, '文件读取失败');
    assert.match(message.text, cause);
    assert.equal(await editorContent(driver), expected);
  }

  await clickFooterButton(driver, '保存');
  await waitForClosedEditor(driver);
  await waitFor(async () => (await storedRows(driver))[2].content === expected, 15000, 'the imported theme stored');
});

test('a chosen custom theme is restored at the next start; a deleted one gives way to gzh_default', async () => {
  await chooseFromList('customTheme4');
  const css = await frame(driver, 'rightFrame').execute('return customCss');
  await closeAndRestart(app);
  driver = app.driver;
  await waitFor(async () => (await selectedIds(driver)).includes('customTheme4'), 30000, 'the restored selection');
  await waitFor(() => frame(driver, 'rightFrame').execute('return customCss === arguments[0]', css), 30000,
    'the restored theme in the preview');

  await driver.executeScript('localStorage.setItem("gzhTheme", "customTheme3")');
  const shown = app.messages().length;
  await closeAndRestart(app);
  driver = app.driver;
  await waitFor(async () => (await selectedIds(driver)).includes('gzh_default'), 30000, 'gzh_default selected');
  const defaultCss = await assetText(driver, 'themes/gzh_default.css');
  await waitFor(() => frame(driver, 'rightFrame').execute('return customCss !== ""'), 30000, 'a theme in the preview');
  assert.equal(await driver.executeScript('return localStorage.getItem("gzhTheme")'), 'gzh_default');
  assert.ok(defaultCss.length > 0);
  assert.equal(app.messages().length, shown);
});

test('a database that cannot be read leaves the built-in themes and keeps a failed save open', async () => {
  // The theme restored at start is a built-in one, so only the list reads the database.
  await driver.executeScript('localStorage.setItem("gzhTheme", "gzh_default")');
  await app.stop();
  fs.writeFileSync(path.join(app.dataDir, 'data.db'), 'this is not a database '.repeat(200));
  const shown = app.messages().length;
  await app.start();
  driver = app.driver;
  await waitFor(() => app.messages().length > shown, 20000, 'the message about the themes');
  const message = app.messages()[shown];
  assert.match(message.text, /^无法读取自定义主题：.*(not a database|file is encrypted)/);
  await waitFor(async () => (await listIds(driver)).length === 8, 5000, 'the built-in list');
  assert.deepEqual(await listIds(driver), builtinIds);
  assert.deepEqual(await overlayLook(), { inline: '', height: '240px' });

  await driver.executeScript('showCssEditor()');
  await waitFor(async () => typeof (await editorContent(driver)) === 'string' && (await editorContent(driver)) !== '',
    15000, 'the editor');
  await settleEditorDialog(driver);
  await typeAtEnd(driver, '#tavrin p { color: rgb(4, 5, 6); }');
  await waitFor(() => driver.executeScript('return customThemeDraft.endsWith("rgb(4, 5, 6); }")'), 5000, 'the draft');
  await clickFooterButton(driver, '保存');
  await waitFor(() => app.messages().length > shown + 1, 10000, 'the message about saving');
  assert.match(app.messages()[shown + 1].text, /^无法保存自定义主题：.*not a database/);
  assert.equal(await isEditorOpen(driver), true);
  assert.ok((await editorContent(driver)).endsWith('rgb(4, 5, 6); }'));
});
