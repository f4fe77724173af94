// Find and replace in the Markdown editor, on a long article: the keys, the
// switches, every match highlighted, replace and replace-all with a regular
// expression, and a replace-all undone in one step.

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { launch, frame, waitFor } from '../support/program.mjs';
import { editorText, waitForArticle } from '../support/workbench.mjs';

const app = await launch();
after(() => app.quit());
const { driver } = app;
await waitForArticle(driver);

const editor = (script, ...args) => frame(driver, 'leftFrame').execute(script, ...args);

// 3000 lines: addresses to rewrite, words that only contain the searched one, CJK text.
const lines = [];
for (let i = 0; i < 3000; i += 1) {
  lines.push(i % 3 === 0 ? `writer${i}@example.com wrote Note ${i}` : `中文note行 ${i} notes keynote`);
}
const article = `${lines.join('\n')}\n`;

async function press(...keys) {
  await frame(driver, 'leftFrame').within(async () => {
    const actions = driver.actions();
    for (const key of keys.slice(0, -1)) actions.keyDown(key);
    actions.sendKeys(keys.at(-1));
    for (const key of keys.slice(0, -1).reverse()) actions.keyUp(key);
    await actions.perform();
  });
}

const panelShown = () => editor('return document.querySelector(".CodeMirror-dialog .find-panel") !== null');
const selection = () => editor('return editor.getSelection()');
const cursorLine = () => editor('return editor.getCursor("from").line');

test('Ctrl+F opens the panel; typing finds and highlights every match on show', async () => {
  await editor('setContent(arguments[0]); editor.setCursor({ line: 0, ch: 0 }); editor.focus()', article);
  await waitFor(async () => (await editorText(driver)) === article, 5000, 'the long article');
  await press(Key.CONTROL, 'f');
  await waitFor(panelShown, 5000, 'the find panel');
  await frame(driver, 'leftFrame').within(async () => {
    await driver.actions().sendKeys('wrote').perform();
  });
  await waitFor(async () => (await selection()) === 'wrote', 5000, 'the first match selected');
  assert.equal(await editor('return document.querySelector(".find-count").textContent'), '1 / 1000');
  await waitFor(() => editor('return document.querySelectorAll(".cm-searching").length > 3'), 5000, 'the matches highlighted');
});

test('Enter, F3 and Shift+F3 go from match to match, wrapping around', async () => {
  await press(Key.ENTER);
  await waitFor(async () => (await cursorLine()) === 3, 5000, 'the second match');
  await press(Key.F3);
  await waitFor(async () => (await cursorLine()) === 6, 5000, 'the third match');
  await press(Key.SHIFT, Key.F3);
  await press(Key.SHIFT, Key.F3);
  await waitFor(async () => (await cursorLine()) === 0, 5000, 'back to the first');
  await press(Key.SHIFT, Key.F3);
  await waitFor(async () => (await cursorLine()) === 2997, 5000, 'wrapped to the last');
});

test('match case and whole word change what is found', async () => {
  assert.equal(await editor('return search.search("note", {})'), 3000 + 2000 + 2000);
  assert.equal(await editor('return search.search("note", { caseSensitive: true })'), 2000 + 2000 + 2000);
  // "note" stands alone only between the CJK characters of the other lines.
  assert.equal(await editor('return search.search("note", { wholeWord: true, caseSensitive: true })'), 2000);
  assert.equal(await editor('return search.search("Note", { wholeWord: true })'), 1000 + 2000);
  assert.equal(await editor('return search.search("(unclosed", { regexp: true })'), 0);
  assert.equal(await editor('return document.querySelector(".find-count").textContent'), '表达式无效');
});

test('Ctrl+H replaces one match with a regular expression\'s groups', async () => {
  await press(Key.ESCAPE);
  await waitFor(async () => !(await panelShown()), 5000, 'the panel closed');
  await editor('editor.setCursor({ line: 0, ch: 0 }); editor.focus()');
  await press(Key.CONTROL, 'h');
  await waitFor(() => editor('return document.querySelector(".find-panel.with-replace") !== null'), 5000, 'the replace row');
  await editor('search.search(arguments[0], { regexp: true, replace: "$1 at $2" })', '(\\w+)@(example)\\.com');
  await editor('search.findNext()');
  assert.equal(await selection(), 'writer0@example.com');
  await editor('search.replaceOne()');
  assert.equal(await editor('return editor.getLine(0)'), 'writer0 at example wrote Note 0');
  // The next match is selected, ready for the next replacement.
  assert.equal(await selection(), 'writer3@example.com');
});

test('replace-all changes every match and one undo brings the article back', async () => {
  const before = await editorText(driver);
  const undoDepth = await editor('return editor.historySize().undo');
  assert.equal(await editor('return search.replaceAll()'), 999);
  const after = await editorText(driver);
  assert.equal((after.match(/@example\.com/g) ?? []).length, 0);
  assert.equal((after.match(/ at example wrote/g) ?? []).length, 1000);
  assert.equal(await editor('return editor.historySize().undo'), undoDepth + 1);
  await editor('editor.undo()');
  assert.equal(await editorText(driver), before);
  await editor('search.close()');
});
