// The Markdown editor's writing tools on the real editor: every formatting key applied
// and applied again on a table of selections, one undo after one application; a link
// taking the address on the clipboard; the right-button menu with its table form; the
// counts under the editor.

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { Key } from 'selenium-webdriver';
import { launch, frame, waitFor } from '../support/program.mjs';
import { waitForArticle } from '../support/workbench.mjs';

const app = await launch();
after(() => app.quit());
const { driver } = app;
await waitForArticle(driver);

const editor = (script, ...args) => frame(driver, 'leftFrame').execute(script, ...args);

async function press(...keys) {
  await frame(driver, 'leftFrame').within(async () => {
    const actions = driver.actions();
    for (const key of keys.slice(0, -1)) actions.keyDown(key);
    actions.sendKeys(keys.at(-1));
    for (const key of keys.slice(0, -1).reverse()) actions.keyUp(key);
    await actions.perform();
  });
}

// Text with « and » around the selection.
async function setMarked(marked) {
  const start = marked.indexOf('«');
  const end = marked.indexOf('»') - 1;
  await editor(`setContent(arguments[0]);
    editor.setSelection(editor.posFromIndex(arguments[1]), editor.posFromIndex(arguments[2])); editor.focus();`,
  marked.replace('«', '').replace('»', ''), start, end);
}

const text = () => editor('return editor.getValue()');

// Waits for the editor's text to be `expected`, then compares, so that a failure shows it.
async function textBecomes(expected, what) {
  await waitFor(async () => (await text()) === expected, 5000, what).catch(() => undefined);
  assert.equal(await text(), expected, what);
}
const markedText = () => editor(`const v = editor.getValue();
  const a = editor.indexFromPos(editor.getCursor('from')); const b = editor.indexFromPos(editor.getCursor('to'));
  return v.slice(0, a) + '«' + v.slice(a, b) + '»' + v.slice(b);`);

test('a paste of a web page inserts its Markdown; Ctrl+Shift+V pastes the plain text', async () => {
  const html = '<h2>Notes</h2><ul><li>one<ul><li>nested</li></ul></li></ul>'
    + '<pre><code class="language-python">print(1)</code></pre><p>Go <a href="javascript:alert(1)">here</a>'
    + '<script>alert(2)</script></p>';
  // Put on the clipboard by a copy in the page itself, as a browser would: HTML and
  // plain text together.
  await editor(`document.addEventListener('copy', (event) => {
    event.clipboardData.setData('text/html', arguments[0]);
    event.clipboardData.setData('text/plain', 'Notes one nested print(1) Go here');
    event.preventDefault();
  }, { capture: true, once: true }); editor.setValue('x'); editor.execCommand('selectAll'); editor.focus();`, html);
  await press(Key.CONTROL, 'c');
  await setMarked('«»');
  await press(Key.CONTROL, 'v');
  const expected = '## Notes\n\n- one\n  - nested\n\n```python\nprint(1)\n```\n\nGo here';
  await textBecomes(expected, 'the Markdown');
  await setMarked('«»');
  await press(Key.CONTROL, Key.SHIFT, 'v');
  await textBecomes('Notes one nested print(1) Go here', 'the plain text');
});

// [keys, selection, expected after one press]
const cases = [
  [[Key.CONTROL, 'b'], 'one «two» three', 'one **«two»** three'],
  [[Key.CONTROL, 'b'], 'one «»two', 'one **«»**two'],
  [[Key.CONTROL, 'i'], '这是«中文»句子', '这是*«中文»*句子'],
  [[Key.CONTROL, Key.SHIFT, 'x'], '«first line\nsecond» line', '«~~first line~~\n~~second~~» line'],
  [[Key.CONTROL, Key.SHIFT, 'k'], 'one «two» three', 'one `«two»` three'],
  [[Key.CONTROL, Key.SHIFT, 'k'], '«first line\nsecond» line', '«```\nfirst line\nsecond line\n```»'],
  [[Key.CONTROL, '2'], 'one «two» three', '## one «two» three'],
  [[Key.CONTROL, '6'], '这是«中文»句子', '###### 这是«中文»句子'],
  [[Key.CONTROL, Key.SHIFT, '7'], '«first line\nsecond» line', '1. «first line\n2. second» line'],
  [[Key.CONTROL, Key.SHIFT, '8'], '- item «one»\n- item two', 'item «one»\n- item two'],
  [[Key.CONTROL, Key.SHIFT, 'q'], '- item «one»\n- item two', '> - item «one»\n- item two'],
];

for (const [keys, selection, expected] of cases) {
  const name = keys.map((key) => (key === Key.CONTROL ? 'Ctrl' : key === Key.SHIFT ? 'Shift' : key)).join('+');
  test(`${name} on ${JSON.stringify(selection)}: toggles, and one undo takes it back`, async () => {
    await setMarked(selection);
    const original = await text();
    await press(...keys);
    await waitFor(async () => (await markedText()) === expected, 5000, `"${expected}"`);
    await press(...keys);
    await waitFor(async () => (await text()) === original, 5000, 'the text back');
    await setMarked(selection);
    await press(...keys);
    await waitFor(async () => (await text()) !== original, 5000, 'the change');
    await press(Key.CONTROL, 'z');
    await waitFor(async () => (await text()) === original, 5000, 'undone in one step');
  });
}

// Offers `value` under `target` on the clipboard, served by xclip until another owner takes it.
function putOnClipboard(value, target) {
  const child = spawn('xclip', ['-selection', 'clipboard', '-t', target, '-i'], { stdio: ['pipe', 'ignore', 'ignore'] });
  child.stdin.end(value);
  return new Promise((resolve) => child.on('exit', resolve));
}

test('Ctrl+K makes a link whose target is the address on the clipboard', async () => {
  await putOnClipboard('https://example.com/page', 'UTF8_STRING');
  await setMarked('see «docs» here');
  await press(Key.CONTROL, 'k');
  await waitFor(async () => (await markedText()) === 'see [«docs»](https://example.com/page) here', 5000, 'the link');
  await putOnClipboard('not an address', 'UTF8_STRING');
  await setMarked('see «docs» here');
  await press(Key.CONTROL, 'k');
  await waitFor(async () => (await markedText()) === 'see [«docs»]() here', 5000, 'a link without target');
});

test('the right button opens the menu; its items act on the selection; a table of rows × columns goes in', async () => {
  await setMarked('one two three');
  await frame(driver, 'leftFrame').within(async () => {
    const line = await driver.findElement({ css: '.CodeMirror-line' });
    await driver.actions().contextClick(line).perform();
  });
  await setMarked('one «two» three');
  const labels = await editor(`return [...document.querySelectorAll('.editor-menu-item')].map((i) => i.dataset.label)`);
  for (const label of ['加粗', '斜体', '链接', '标题 1', '引用', '插入表格', '插入图片…', '插入公式', '格式化文档']) {
    assert.ok(labels.includes(label), label);
  }
  await editor(`document.querySelector('.editor-menu-item[data-label="加粗"]').click()`);
  await waitFor(async () => (await markedText()) === 'one **«two»** three', 5000, 'bold from the menu');
  assert.equal(await editor('return document.querySelector(".editor-menu").hidden'), true);

  await setMarked('text«»');
  await frame(driver, 'leftFrame').within(async () => {
    await driver.actions().contextClick(await driver.findElement({ css: '.CodeMirror-line' })).perform();
  });
  await editor(`document.querySelector('.editor-menu-item[data-label="插入表格"]').click()`);
  await editor(`const [rows, columns] = document.querySelectorAll('.editor-menu-table input');
    rows.value = '2'; columns.value = '4'; document.querySelector('.editor-menu-table button').click();`);
  await waitFor(async () => (await text()) === 'text\n\n|     |     |     |     |\n| --- | --- | --- | --- |\n'
    + '|     |     |     |     |\n|     |     |     |     |', 5000, 'the table');

  await setMarked('«x^2»');
  await frame(driver, 'leftFrame').within(async () => {
    await driver.actions().contextClick(await driver.findElement({ css: '.CodeMirror-line' })).perform();
  });
  await editor(`document.querySelector('.editor-menu-item[data-label="插入公式"]').click()`);
  await waitFor(async () => (await text()) === '$$\nx^2\n$$', 5000, 'the formula');
});

test('the line under the editor counts characters, words and the reading time', async () => {
  await editor('setContent(arguments[0])', '# 标题\n\nHello world, 你好。');
  await waitFor(async () => (await editor('return document.getElementById("editorStatus").textContent'))
    === '17 字符 · 6 词 · 约 1 分钟', 5000, 'the counts');
});

test('格式化文档 from Alt+Shift+F reprints in one undo step, and refuses what would render otherwise', async () => {
  const messy = '# Title\n* one\n* two\n\n\n\n| a | b |\n|-|-|\n| 苹果 | 1 |\n';
  await setMarked(`«»${messy}`);
  await press(Key.ALT, Key.SHIFT, 'f');
  const tidy = '# Title\n\n- one\n- two\n\n| a    | b   |\n| ---- | --- |\n| 苹果 | 1   |\n';
  await waitFor(async () => (await text()) === tidy, 15000, 'the tidy article');
  await press(Key.CONTROL, 'z');
  await waitFor(async () => (await text()) === messy, 5000, 'undone in one step');
  // prettier writes emphasis with underscores, and a paragraph holding a display formula
  // is shown as written: the reprint would show otherwise.
  const shown = app.messages().length;
  await setMarked('«»See $$x$$ and *bold* here\n');
  await press(Key.ALT, Key.SHIFT, 'f');
  await waitFor(() => app.messages().slice(shown).some((message) => JSON.stringify(message).includes('格式化会改变文章的显示')),
    15000, 'the refusal');
  assert.equal(await text(), 'See $$x$$ and *bold* here\n');
});
