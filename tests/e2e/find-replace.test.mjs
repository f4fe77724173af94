// Find and replace in the Markdown editor, on a long article: the keys, the
// switches, every match highlighted, replace and replace-all with a regular
// expression, and a replace-all undone in one step; plain text with "-", empty
// matches replaced by inserting, "$10" as String.prototype.replace reads it; and
// regular expressions that take exponential time, which are stopped while the
// writer goes on typing.

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { launch, frame, waitFor } from '../support/program.mjs';
import { editorText, typeInEditor, waitForArticle } from '../support/workbench.mjs';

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
  await editor('return search.findNext()');
  assert.equal(await selection(), 'writer0@example.com');
  await editor('return search.replaceOne()');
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

const countText = () => editor('return document.querySelector(".find-count").textContent');

test('plain text with "-" is found', async () => {
  await editor('setContent(arguments[0])', 'front-matter\n2024-05-01\n---\nfront matter\n');
  assert.equal(await editor('return search.search("front-matter")'), 1);
  assert.equal(await countText(), '1 个');
  assert.equal(await editor('return search.search("-")'), 6);
  assert.equal(await editor('return search.search("---", { wholeWord: true })'), 1);
  await editor('search.close()');
});

test('an empty match is replaced by inserting, never by taking a character', async () => {
  await editor('setContent("v1 v2\\n"); editor.setCursor({ line: 0, ch: 0 })');
  assert.equal(await editor('return search.search("(?=\\\\d)", { regexp: true, replace: "#" })'), 2);
  await editor('return search.findNext()');
  assert.deepEqual(await editor('return [editor.getCursor("from").ch, editor.getCursor("to").ch]'), [1, 1]);
  await editor('return search.replaceOne()');
  assert.equal(await editor('return editor.getLine(0)'), 'v#1 v2');
  // The next one is selected, not the one just replaced again.
  assert.deepEqual(await editor('return [editor.getCursor("from").ch, editor.getCursor("to").ch]'), [5, 5]);
  await editor('return search.replaceOne()');
  assert.equal(await editor('return editor.getLine(0)'), 'v#1 v#2');
  await editor('setContent("v1 v2 v33\\n")');
  assert.equal(await editor('return search.replaceAll()'), 4);
  assert.equal(await editor('return editor.getLine(0)'), 'v#1 v#2 v#3#3');
  await editor('search.close()');
});

test('"$10" with three groups is group 1, then "0"', async () => {
  await editor('setContent("xabcx abc\\n")');
  assert.equal(await editor('return search.search("(a)(b)(c)", { regexp: true, replace: "$10" })'), 2);
  assert.equal(await editor('return search.replaceAll()'), 2);
  assert.equal(await editor('return editor.getLine(0)'), 'xa0x a0');
  await editor('search.close()');
});

// About 150,000 characters of prose: every line is a long run of words that ends in a
// full stop, where these patterns backtrack without end.
const prose = [];
for (let i = 0, length = 0; length < 150000; i += 1) {
  prose.push(`Line ${i} of the draft says the quick brown fox jumps over the lazy dog again and again.`);
  length += prose.at(-1).length + 1;
}
const longArticle = `${prose.join('\n')}\n`;
const catastrophic = ['(\\w+\\s?)+$', '(.*e){12}#'];

for (const pattern of catastrophic) {
  test(`${pattern} is stopped while the writer goes on typing`, async () => {
    await editor('setContent(arguments[0]); editor.setCursor({ line: 0, ch: 0 }); editor.focus()', longArticle);
    // The preview shares the page's thread: its first showing of the article comes first.
    await new Promise((resolve) => setTimeout(resolve, 500));
    await waitFor(() => frame(driver, 'rightFrame').execute('return !isRendering()'), 60000, 'the preview');
    await press(Key.CONTROL, 'f');
    await waitFor(panelShown, 20000, 'the find panel');
    await editor('const box = document.querySelector("[data-option=regexp]"); if (!box.checked) box.click();'
      + 'const input = document.querySelector(".find-input"); input.value = ""; input.focus()');
    await frame(driver, 'leftFrame').within(async () => {
      await driver.actions().sendKeys(pattern).perform();
    });
    // The page answers at once and the keys typed are all there while the query runs.
    await waitFor(async () => (await editor('return document.querySelector(".find-input").value')) === pattern,
      20000, 'the query typed');
    await waitFor(async () => (await countText()) === '表达式太慢，已停止', 30000, 'the query stopped');
    // Typing in the article: the keys arrive, the stopped query is not run again, and the
    // panel still says why nothing is found.
    await typeInEditor(driver, 'typed ');
    await waitFor(async () => (await editor('return editor.getLine(0)')).startsWith('typed Line 0'), 20000, 'the typed text');
    await waitFor(async () => (await countText()) === '表达式太慢，已停止', 30000, "the query stopped after the edit");
    // Replacing with it is stopped too, and leaves the article as it was.
    const before = await editorText(driver);
    assert.equal(await editor('return search.replaceAll()'), 0);
    assert.equal(await countText(), '表达式太慢，已停止');
    assert.equal(await editorText(driver), before);
    // A sound query after it is answered, and its matches on show are marked.
    assert.equal(await editor('return search.search("lazy dog")'), prose.length);
    await waitFor(() => editor('return document.querySelectorAll(".cm-searching").length > 3'), 20000, 'the matches marked');
    await editor('search.close()');
  });
}
