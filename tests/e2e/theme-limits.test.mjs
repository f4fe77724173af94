// Themes that once froze the window or were lost, in the real program: the editor saves
// nothing before it holds the theme's text, themes past the size limit are refused at
// save and open as a notice that can still be deleted, hostile imports are refused with
// a plain reason, and a theme that cannot be prepared is named as the fault.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { bridgeCall, launch, frame, waitFor } from '../support/program.mjs';
import { waitForArticle } from '../support/workbench.mjs';
import {
  storedRows, isEditorOpen, editorContent, openEditorFromList, clickFooterButton, waitForClosedEditor,
  settleEditorDialog, markThemeLayer, waitForNewThemeLayer,
} from '../support/theme-store.mjs';

let app;
let driver;

before(async () => {
  app = await launch();
  driver = app.driver;
  await waitForArticle(driver);
});

after(() => app?.quit());

async function storeTheme(content) {
  const db = 'sqlite:data.db';
  for (const [command, args] of [
    ['openDatabase', { db }],
    ['executeStatement', { db, query: 'INSERT INTO CustomTheme (name, content, createdAt) VALUES (?, ?, ?);',
      values: ['自定义主题', content, new Date().toISOString()] }],
  ]) {
    const answer = await bridgeCall(driver, 'invokeCommand', command, args);
    if (!answer.ok) throw new Error(`${command}: ${JSON.stringify(answer).slice(0, 300)}`);
  }
  await driver.executeAsyncScript('loadCustomThemes().then(arguments[arguments.length - 1])');
  const rows = await storedRows(driver);
  return rows[rows.length - 1];
}

async function deleteAllThemes() {
  await driver.executeAsyncScript('changeTheme("gzh_default").then(arguments[arguments.length - 1])');
  for (const row of await storedRows(driver)) {
    await bridgeCall(driver, 'invokeCommand', 'executeStatement',
      { db: 'sqlite:data.db', query: 'DELETE FROM CustomTheme WHERE id = ?;', values: [String(row.id)] });
  }
  await driver.executeAsyncScript('loadCustomThemes().then(arguments[arguments.length - 1])');
}

// Opens the editor through the page's own action and waits until the editor page exists.
async function openEditorPage(id) {
  await frame(driver, 'cssLeftFrame').execute('window.oldEditorPage = true').catch(() => {});
  await driver.executeScript('showCssEditor(arguments[0])', id);
  await waitFor(async () => (await isEditorOpen(driver)) && frame(driver, 'cssLeftFrame').execute(
    'return !window.oldEditorPage && typeof getContent === "function"'), 30000, 'the editor page');
  await settleEditorDialog(driver);
}

async function closeEditor() {
  await clickFooterButton(driver, '取消');
  await waitForClosedEditor(driver);
}

// A theme of many short rules, `size` characters long.
function themeOfSize(size) {
  const rule = '#tavrin p { color: rgb(1, 2, 3); }\n';
  return rule.repeat(Math.ceil(size / rule.length));
}

test('saving is impossible until the editor holds the theme, and a failed read keeps it', async () => {
  const stored = await storeTheme('#tavrin h2 span { color: rgb(7, 7, 7); }\n');
  const rowsBefore = await storedRows(driver);
  // The row read and the current theme's text that never arrive, and a read that fails.
  await driver.executeScript(`
    window.keptReads = { getCustomThemeById, getThemeText };
    getCustomThemeById = () => new Promise(() => {});
    getThemeText = () => new Promise(() => {});`);
  try {
    for (const id of [String(stored.id), undefined]) {
      await openEditorPage(id);
      await driver.executeAsyncScript('saveCustomTheme().then(arguments[arguments.length - 1])');
      await clickFooterButton(driver, '保存');
      assert.equal(await isEditorOpen(driver), true, `editing ${id}`);
      assert.deepEqual(await storedRows(driver), rowsBefore, `editing ${id}`);
      assert.equal(await driver.executeScript('return document.getElementById("saveThemeButton").disabled'), true);
      await closeEditor();
    }
    const shown = app.messages().length;
    await driver.executeScript('getCustomThemeById = () => Promise.reject(new Error("磁盘读取失败"))');
    await openEditorPage(String(stored.id));
    await waitFor(() => app.messages().length > shown, 10000, 'the read failure');
    assert.match(app.messages()[shown].text, /磁盘读取失败/);
    await driver.executeAsyncScript('saveCustomTheme().then(arguments[arguments.length - 1])');
    assert.equal(await isEditorOpen(driver), true);
    assert.deepEqual(await storedRows(driver), rowsBefore);
    await closeEditor();
  } finally {
    await driver.executeScript('({ getCustomThemeById, getThemeText } = window.keptReads)');
  }
  // Filled, the editor saves as before.
  await openEditorFromList(driver, `customTheme${stored.id}`, stored.content);
  assert.equal(await driver.executeScript('return document.getElementById("saveThemeButton").disabled'), false);
  await clickFooterButton(driver, '保存');
  await waitForClosedEditor(driver);
  const [row] = await storedRows(driver);
  assert.equal(row.content, stored.content);
  await deleteAllThemes();
});

test('a theme past 512 KB is refused at save, and a stored one opens as a notice and can be deleted', async () => {
  const large = themeOfSize(512 * 1024 + 100);
  const shown = app.messages().length;
  await openEditorPage();
  await waitFor(async () => (await editorContent(driver)) !== '', 15000, 'the editor filled');
  await frame(driver, 'cssLeftFrame').execute('setContent(arguments[0])', large);
  await waitFor(() => driver.executeScript('return customThemeDraft.length === arguments[0]', large.length), 15000,
    'the large draft');
  await clickFooterButton(driver, '保存');
  await waitFor(() => app.messages().length > shown, 10000, 'the refusal');
  assert.match(app.messages()[shown].text, /主题超过 512 KB，无法保存/);
  assert.equal(await isEditorOpen(driver), true);
  assert.deepEqual(await storedRows(driver), []);
  await closeEditor();

  const stored = await storeTheme(large);
  await markThemeLayer(driver, 'rightFrame');
  await driver.executeScript('changeTheme(arguments[0])', `customTheme${stored.id}`);
  await waitForNewThemeLayer(driver, 'rightFrame', 'the large theme sent to the preview');
  // The preview shows the article without the theme and says the theme is at fault.
  const preview = await frame(driver, 'rightFrame').execute(`
    return { notice: document.getElementById('theme-notice')?.textContent ?? null, css: customCss,
      article: Boolean(document.getElementById('tavrin')), last: document.body.lastElementChild.id };`);
  assert.match(preview.notice, /当前主题过大或过于复杂/);
  assert.deepEqual([preview.css, preview.article, preview.last], ['', true, 'tavrin']);

  await openEditorPage(String(stored.id));
  await waitFor(async () => /超过了 512 KB 的上限/.test(await editorContent(driver)), 15000, 'the notice in the editor');
  assert.equal(await driver.executeScript('return document.getElementById("saveThemeButton").disabled'), true);
  await clickFooterButton(driver, '删除');
  await waitForClosedEditor(driver);
  await waitFor(async () => (await storedRows(driver)).length === 0, 10000, 'the theme deleted');
  assert.equal(await driver.executeScript('return selectedTheme'), 'gzh_default');
  await waitFor(() => frame(driver, 'rightFrame').execute('return !document.getElementById("theme-notice")'), 10000,
    'the notice gone with the theme');
});

test('stored themes that made preparation slow or endless leave the article shown', async () => {
  const growing = ['--v0: x;'];
  for (let i = 1; i <= 40; i += 1) growing.push(`--v${i}: var(--v${i - 1}) var(--v${i - 1});`);
  const cases = [
    ['150,000 hyphens', `#tavrin p { color: rgb(1, 2, 3); content: "${'-'.repeat(150000)}"; }`, false],
    ['variables that double forty times', `:root{${growing.join('')}}#tavrin p{margin:var(--v40)}`, true],
  ];
  for (const [name, css, refused] of cases) {
    const stored = await storeTheme(css);
    await markThemeLayer(driver, 'rightFrame');
    await driver.executeScript('changeTheme(arguments[0])', `customTheme${stored.id}`);
    await waitForNewThemeLayer(driver, 'rightFrame', `${name}: the theme in the preview`);
    const preview = await frame(driver, 'rightFrame').execute(`
      return { render: Boolean(document.getElementById('render-notice')),
        theme: Boolean(document.getElementById('theme-notice')), article: Boolean(document.getElementById('tavrin')),
        colour: getComputedStyle(document.querySelector('#tavrin p')).color };`);
    assert.deepEqual(preview, { render: false, theme: refused, article: true,
      colour: refused ? preview.colour : 'rgb(1, 2, 3)' }, name);
  }
  await deleteAllThemes();
});

test('hostile style sheets are refused at import with a plain reason', async () => {
  const files = {
    dashes: `p{content:"${'-'.repeat(500000)}"}`,
    nested: `p{color:var(--a,${'x('.repeat(120000)}${')'.repeat(120000)})}`,
  };
  const paths = Object.fromEntries(Object.entries(files).map(([name, text]) => {
    const file = path.join(app.runDir, `${name}.css`);
    fs.writeFileSync(file, text);
    return [name, file];
  }));
  await openEditorPage();
  await waitFor(async () => (await editorContent(driver)) !== '', 15000, 'the editor filled');
  const before = await editorContent(driver);
  const cases = [
    [paths.dashes, /^Error: 样式表中有超过 20000 个字符的一行，编辑器无法及时显示，没有导入$/],
    [paths.nested, /^Error: 样式表嵌套过深（超过 64 层），无法导入$/],
  ];
  for (const [file, reason] of cases) {
    const shown = app.messages().length;
    app.setDialogs([{ path: file }]);
    await clickFooterButton(driver, '导入');
    await waitFor(() => app.messages().length > shown, 20000, `the refusal of ${path.basename(file)}`);
    const message = app.messages()[shown];
    assert.equal(message.title, '文件读取失败');
    assert.match(message.text, reason);
    assert.equal(await editorContent(driver), before);
  }
  await closeEditor();
});
