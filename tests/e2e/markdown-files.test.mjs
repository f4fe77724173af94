// The article as a Markdown file of the writer's: opened from the command line,
// saved in place in the file's own form, marked while unsaved (across a restart),
// the question before another file takes its place, changes made by other
// programs, and the desktop's recent-files list.

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { Key } from 'selenium-webdriver';
import { binary, launch, frame, waitFor } from '../support/program.mjs';
import { closeAndRestart, editorText, keptFileText, waitForArticle, waitForDialogSettled } from '../support/workbench.mjs';

const bom = '\uFEFF';
const docs = fs.mkdtempSync(path.join(process.env.TAVRIN_E2E_ARTIFACTS || '/tmp', 'docs-'));
const postPath = path.join(docs, 'post.md');
const postText = '# 标题\n\n![pic](pic.svg)\n\nfirst line\nsecond line\n';
fs.writeFileSync(postPath, bom + postText.replace(/\n/g, '\r\n'));
fs.writeFileSync(path.join(docs, 'pic.svg'), '<svg xmlns="http://www.w3.org/2000/svg" width="7" height="3"></svg>\n');

const app = await launch({ args: [postPath] });
after(() => app.quit());
let driver = app.driver;

const title = () => driver.executeScript('return document.title');
const shownTitle = () => driver.executeScript('return document.getElementById("titlebar-title").textContent');
const editor = (script, ...args) => frame(driver, 'leftFrame').execute(script, ...args);

async function waitForTitle(expected) {
  await waitFor(async () => (await title()) === expected, 5000, `the title "${expected}"`);
  assert.equal(await shownTitle(), expected);
}

async function waitForEditor(text, what = 'the editor text') {
  await waitFor(async () => (await editorText(driver)) === text, 5000, what);
}

// A change as the writer makes it, at the end of the article.
async function appendInEditor(text) {
  await editor('editor.replaceRange(arguments[0], CodeMirror.Pos(editor.lastLine()))', text);
}

async function pressInEditor(...keys) {
  await frame(driver, 'leftFrame').within(async () => {
    await driver.executeScript('editor.focus()');
    const actions = driver.actions();
    for (const key of keys.slice(0, -1)) actions.keyDown(key);
    actions.sendKeys(keys.at(-1));
    for (const key of keys.slice(0, -1).reverse()) actions.keyUp(key);
    await actions.perform();
  });
}

const readBytes = (file) => fs.readFileSync(file, 'utf8');

test('the program started with a file shows it, named in the title, with its pictures', async () => {
  await waitForArticle(driver);
  await waitForEditor(postText, 'the file from the command line');
  await waitForTitle('post.md — Tavrin');
  await waitFor(() => app.windows().some((w) => w.title.includes('post.md')), 5000, 'the window title');
  await waitFor(() => frame(driver, 'rightFrame').execute(`
    const image = document.querySelector('#tavrin img');
    return image !== null && image.complete && image.naturalWidth === 7`), 10000, 'the picture beside the file shown');
});

test('--help and --version answer without a display', () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const version = execFileSync(binary, ['--version'], { env, encoding: 'utf8' });
  assert.match(version, /^Tavrin \d+\.\d+\.\d+\n$/);
  const help = execFileSync(binary, ['--help'], { env, encoding: 'utf8' });
  assert.match(help, /^Usage: tavrin /);
  assert.match(help, /--version/);
});

test('an edit marks the title; Ctrl+S writes the editor text in the file\'s form and clears the mark', async () => {
  await appendInEditor('third line\n');
  await waitForTitle('● post.md — Tavrin');
  await pressInEditor(Key.CONTROL, 's');
  const expected = `${postText}third line\n`;
  await waitFor(() => readBytes(postPath) === bom + expected.replace(/\n/g, '\r\n'), 5000, 'the file saved');
  await waitForTitle('post.md — Tavrin');
  assert.equal(await editorText(driver), expected);
});

test('the mark and the file survive a restart, and the file can still be saved', async () => {
  await appendInEditor('after the save\n');
  await waitForTitle('● post.md — Tavrin');
  const text = await editorText(driver);
  await waitFor(() => keptFileText(app, postPath) === text, 5000, 'the unsaved text kept for the file');
  await closeAndRestart(app);
  driver = app.driver;
  await waitForArticle(driver);
  await waitForEditor(text, 'the kept article');
  await waitForTitle('● post.md — Tavrin');
  // Ctrl+S on the main page this time.
  await driver.executeScript('document.body.focus()');
  await driver.actions().keyDown(Key.CONTROL).sendKeys('s').keyUp(Key.CONTROL).perform();
  await waitFor(() => readBytes(postPath) === bom + text.replace(/\n/g, '\r\n'), 5000, 'the file saved after the restart');
  await waitForTitle('post.md — Tavrin');
});

test('a read-only file gives the failure message and stays as it was', async () => {
  const before = readBytes(postPath);
  fs.chmodSync(postPath, 0o444);
  try {
    await appendInEditor('not to be written\n');
    const messages = app.messages().length;
    await driver.executeScript('saveArticle()');
    await waitFor(() => app.messages().length === messages + 1, 5000, 'the failure message');
    assert.match(app.messages()[messages].text, /^保存失败：(文件是只读的|没有写入权限（EACCES）)$/);
    assert.equal(readBytes(postPath), before);
    await waitForTitle('● post.md — Tavrin');
  } finally {
    fs.chmodSync(postPath, 0o644);
  }
});

const copyPath = path.join(docs, 'copy.md');

test('Save As writes a new file, which becomes the article\'s', async () => {
  app.setDialogs([{ path: copyPath }]);
  await pressInEditor(Key.CONTROL, Key.SHIFT, 's');
  const text = await editorText(driver);
  await waitFor(() => fs.existsSync(copyPath) && readBytes(copyPath) === text, 5000, 'the new file');
  await waitForTitle('copy.md — Tavrin');
  assert.equal(await driver.executeScript('return getArticleFile()'), copyPath);
});

const otherPath = path.join(docs, 'other.md');
fs.writeFileSync(otherPath, '# Other\n');

async function openWithQuestion(file) {
  app.setDialogs([{ path: file }]);
  await driver.executeScript('openMarkdownFile()');
  await waitFor(() => driver.executeScript(
    'return document.getElementById("modal-unsaved").getAttribute("aria-hidden") === "false"'), 5000, 'the question');
  await waitForDialogSettled(driver, 'modal-unsaved');
  assert.equal(await driver.executeScript('return document.getElementById("modal-unsaved-text").textContent'),
    '当前文章有未保存的修改');
}

async function answer(id) {
  await driver.findElement({ id }).click();
  await waitFor(() => driver.executeScript(
    'return document.getElementById("modal-unsaved").getAttribute("aria-hidden") === "true"'), 5000, 'the question closed');
  // Its closing fade still covers the page until it ends.
  await waitForDialogSettled(driver, 'modal-unsaved');
}

test('"取消" keeps the article, its file and its changes', async () => {
  await appendInEditor('mine\n');
  const text = await editorText(driver);
  await waitForTitle('● copy.md — Tavrin');
  await openWithQuestion(otherPath);
  await answer('unsavedCancelButton');
  assert.equal(await editorText(driver), text);
  await waitForTitle('● copy.md — Tavrin');
});

test('"不保存" opens the other file and leaves the changes unwritten', async () => {
  const onDisk = readBytes(copyPath);
  await openWithQuestion(otherPath);
  await answer('unsavedDiscardButton');
  await waitForEditor('# Other\n', 'the other file');
  await waitForTitle('other.md — Tavrin');
  assert.equal(readBytes(copyPath), onDisk);
});

test('"保存" writes the changes, then opens the other file', async () => {
  await appendInEditor('saved on leaving\n');
  const text = await editorText(driver);
  await openWithQuestion(copyPath);
  await answer('unsavedSaveButton');
  await waitFor(() => readBytes(otherPath) === text, 5000, 'the changes written');
  await waitForEditor(readBytes(copyPath), 'the file opened');
  await waitForTitle('copy.md — Tavrin');
});

test('a write from elsewhere with no local changes is taken in, on the cursor\'s line', async () => {
  await editor('editor.setCursor({ line: 2, ch: 3 })');
  const changed = '# Changed elsewhere\n\nline two\nline three\n';
  fs.writeFileSync(copyPath, changed);
  await waitForEditor(changed, 'the outside change');
  assert.deepEqual(await editor('const c = editor.getCursor(); return [c.line, c.ch]'), [2, 3]);
  await waitForTitle('copy.md — Tavrin');
  assert.equal(await driver.executeScript('return document.getElementById("fileChangedBar").hidden'), true);
});

const barShown = () => driver.executeScript('return !document.getElementById("fileChangedBar").hidden');

test('with local changes an outside write shows the bar; "保留我的版本" keeps them', async () => {
  await appendInEditor('local\n');
  const mine = await editorText(driver);
  fs.writeFileSync(copyPath, 'theirs, first\n');
  await waitFor(barShown, 5000, 'the bar');
  assert.match(await driver.executeScript('return document.getElementById("fileChangedBar").textContent'), /文件已在别处被修改/);
  await driver.findElement({ id: 'keepMineButton' }).click();
  await waitFor(async () => !(await barShown()), 5000, 'the bar gone');
  assert.equal(await editorText(driver), mine);
  await waitForTitle('● copy.md — Tavrin');
});

test('"重新载入" takes the file\'s text and the mark goes', async () => {
  fs.writeFileSync(copyPath, 'theirs, second\n');
  await waitFor(barShown, 5000, 'the bar');
  await driver.findElement({ id: 'reloadFileButton' }).click();
  await waitForEditor('theirs, second\n', 'the reloaded text');
  await waitForTitle('copy.md — Tavrin');
  assert.equal(await barShown(), false);
});

test('a deleted file marks the article unsaved, and saving writes it again', async () => {
  fs.unlinkSync(copyPath);
  await waitForTitle('● copy.md — Tavrin');
  await driver.executeScript('saveArticle()');
  await waitFor(() => fs.existsSync(copyPath) && readBytes(copyPath) === 'theirs, second\n', 5000, 'the file again');
  await waitForTitle('copy.md — Tavrin');
});

const recentList = () => {
  const file = path.join(app.xdg.XDG_DATA_HOME, 'recently-used.xbel');
  return fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
};
const fileUri = (file) => `file://${file.split('/').map(encodeURIComponent).join('/')}`;

test('opened and saved files are in the desktop\'s recent list and the menu', async () => {
  for (const file of [postPath, copyPath, otherPath]) {
    await waitFor(() => recentList().includes(fileUri(file)), 5000, `${file} in recently-used.xbel`);
  }
  await driver.findElement({ id: 'titlebar-title' }).click();
  await driver.findElement({ id: 'mainRecentLink' }).click();
  await waitFor(() => driver.executeScript(
    'return [...document.querySelectorAll("#recentMenu .recent-file")].map((a) => a.dataset.path)')
    .then((paths) => paths.length >= 3 && paths.includes(otherPath) && paths), 5000, 'the recent menu');
  await driver.findElement({ css: `#recentMenu .recent-file[data-path="${otherPath}"]` }).click();
  await waitForEditor(readBytes(otherPath), 'the recent file opened');
  await waitForTitle('other.md — Tavrin');
});

test('a recent file that no longer exists is taken out of the list with a message', async () => {
  const gone = path.join(docs, 'gone.md');
  fs.writeFileSync(gone, 'soon gone\n');
  app.setDialogs([{ path: gone }]);
  await driver.executeScript('openMarkdownFile()');
  await waitForEditor('soon gone\n', 'the file opened');
  await waitFor(() => recentList().includes(fileUri(gone)), 5000, 'the file in the list');
  fs.unlinkSync(gone);
  const messages = app.messages().length;
  await driver.executeScript('openRecentFile(arguments[0])', gone);
  await waitFor(() => app.messages().length === messages + 1, 5000, 'the message');
  assert.ok(app.messages()[messages].text.includes(gone));
  await waitFor(() => !recentList().includes(fileUri(gone)), 5000, 'the file out of recently-used.xbel');
  assert.equal(await driver.executeScript('return window.tavrin.recentFiles().then((l) => l.includes(arguments[0]))', gone), false);
});

test('a file changed while the program was closed with nothing unsaved opens as it is now', async () => {
  // The article's file vanished in the last test: leaving it asks.
  await openWithQuestion(otherPath);
  await answer('unsavedDiscardButton');
  await waitForEditor(readBytes(otherPath), 'the file opened');
  await waitForTitle('other.md — Tavrin');
  app.args = [];
  await app.stop();
  fs.writeFileSync(otherPath, 'written while closed\n');
  await app.start();
  driver = app.driver;
  await waitForArticle(driver);
  await waitForEditor('written while closed\n', 'the file as it is now');
  await waitForTitle('other.md — Tavrin');
  assert.equal(await barShown(), false);
});

// Unsaved changes kept over a restart, and the file changed meanwhile: the bar,
// and a save asks before it replaces what the other program wrote.
test('a file changed while the program was closed with unsaved changes shows the bar, and Ctrl+S asks', async () => {
  await appendInEditor('mine, unsaved\n');
  const mine = await editorText(driver);
  await waitFor(() => keptFileText(app, otherPath) === mine, 5000, 'the unsaved text kept for the file');
  await app.stop();
  fs.appendFileSync(otherPath, 'x\n');
  await app.start();
  driver = app.driver;
  await waitForArticle(driver);
  await waitForEditor(mine, 'the unsaved text');
  await waitFor(barShown, 10000, 'the bar');
  await waitForTitle('● other.md — Tavrin');
  await driver.executeScript('saveArticle()');
  await waitFor(() => driver.executeScript(
    'return document.getElementById("modal-unsaved").getAttribute("aria-hidden") === "false"'), 5000, 'the question');
  await waitForDialogSettled(driver, 'modal-unsaved');
  assert.match(await driver.executeScript('return document.getElementById("modal-unsaved-text").textContent'), /文件已在别处被修改/);
  await answer('unsavedCancelButton');
  assert.equal(readBytes(otherPath), 'written while closed\nx\n');
  await driver.findElement({ id: 'reloadFileButton' }).click();
  await waitForEditor('written while closed\nx\n', 'the file as it is now');
  await waitForTitle('other.md — Tavrin');
});

// A version in another encoding is no text the editor can take: the bar says so, and
// a save asks first.
test('an outside change that is not UTF-8 shows its own bar and is never saved over silently', async () => {
  await appendInEditor('more\n');
  const gbk = Buffer.from([0xd6, 0xd0, 0xce, 0xc4, 0x0a]);
  fs.writeFileSync(otherPath, gbk);
  await waitFor(async () => (await barShown()) && (await driver.executeScript(
    'return document.querySelector("#fileChangedBar span").textContent')) === '文件已在别处被修改，且不是 UTF-8 文本', 5000, 'the bar');
  await driver.executeScript('saveArticle()');
  await waitFor(() => driver.executeScript(
    'return document.getElementById("modal-unsaved").getAttribute("aria-hidden") === "false"'), 5000, 'the question');
  await waitForDialogSettled(driver, 'modal-unsaved');
  await answer('unsavedCancelButton');
  assert.deepEqual(fs.readFileSync(otherPath), gbk);
  await driver.executeScript('saveArticle()');
  await waitFor(() => driver.executeScript(
    'return document.getElementById("modal-unsaved").getAttribute("aria-hidden") === "false"'), 5000, 'the question again');
  await waitForDialogSettled(driver, 'modal-unsaved');
  await answer('unsavedSaveButton');
  const text = await editorText(driver);
  await waitFor(() => readBytes(otherPath) === text, 5000, 'written over after the question');
  await waitForTitle('other.md — Tavrin');
});

// An editor that empties the file before writing it: a change like any other.
test('a file emptied elsewhere stays the article\'s file', async () => {
  fs.writeFileSync(otherPath, '');
  await waitForEditor('', 'the emptied file taken in');
  await waitForTitle('other.md — Tavrin');
  fs.writeFileSync(otherPath, 'filled again\n');
  await waitForEditor('filled again\n', 'the next change taken in');
  assert.equal(await driver.executeScript('return getArticleFile()'), otherPath);
});
