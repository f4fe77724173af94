// Opening Markdown files through the dialog and dropping files on the editor.

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, frame, waitFor } from '../support/program.mjs';
import { waitForArticle, editorText, storedArticle } from '../support/workbench.mjs';

const app = await launch();
after(() => app.quit());
const { driver } = app;
await waitForArticle(driver);

const fileText = '# 打开的文件\n\n正文 with *emphasis*.\n';
const mdPath = path.join(app.runDir, 'opened.md');
fs.writeFileSync(mdPath, fileText);

// An article of its own: emptied first, so that it belongs to no file and the
// files dropped on it replace it without asking about unsaved changes.
async function setArticle(text) {
  await frame(driver, 'leftFrame').execute('setContent("")');
  await waitFor(async () => (await storedArticle(driver)) === '', 5000, 'the article emptied');
  await frame(driver, 'leftFrame').execute('setContent(arguments[0])', text);
  await waitFor(async () => (await storedArticle(driver)) === text, 5000, 'the article stored');
}

test('opening a Markdown file replaces the article with an empty undo history', async () => {
  await frame(driver, 'leftFrame').execute('editor.replaceRange("typed ", {line: 0, ch: 0})');
  app.setDialogs([{ path: mdPath }]);
  await driver.findElement({ id: 'titlebar-title' }).click();
  await driver.findElement({ id: 'mainOpenFileLink' }).click();
  await waitFor(async () => (await editorText(driver)) === fileText, 5000, 'the file in the editor');
  await waitFor(async () => (await driver.executeScript('return getArticleFile()')) === mdPath, 5000, 'the file taken as the article\'s');
  assert.equal(await frame(driver, 'leftFrame').execute('return editor.historySize().undo'), 0);
  // The menu it was chosen from stays open.
  assert.equal(await driver.executeScript('return getComputedStyle(mainMenu).display'), 'block');
  assert.deepEqual(app.messages(), []);
  await driver.executeScript('hideMenu()');
});

test('a file that cannot be read is reported with "文件读取失败" and the article stays', async () => {
  await setArticle('kept');
  const missing = path.join(app.runDir, 'vanished.md');
  app.setDialogs([{ path: missing }]);
  await driver.executeScript('openMarkdownFile()');
  await waitFor(() => app.messages().length === 1, 5000, 'a message box');
  const [message] = app.messages();
  assert.equal(message.title, '文件读取失败');
  assert.ok(message.text.length > 0);
  assert.equal(await editorText(driver), 'kept');
});

// Drops files built in the editor page on the given target there.
function drop(files, targetScript = 'document.querySelector(".CodeMirror-lines")') {
  return frame(driver, 'leftFrame').execute(`
    const transfer = new DataTransfer();
    for (const [name, type, text] of arguments[0]) transfer.items.add(new File([text], name, { type }));
    const target = ${targetScript};
    const box = target.getBoundingClientRect();
    target.dispatchEvent(new DragEvent('drop', {
      dataTransfer: transfer, bubbles: true, cancelable: true,
      clientX: box.left + 5, clientY: box.top + 5,
    }));`, files);
}

async function expectUnsupported(files, messagesBefore) {
  await waitFor(() => app.messages().length === messagesBefore + 1, 5000, 'a message box');
  const message = app.messages()[messagesBefore];
  assert.equal(message.text, '不支持的文件类型');
}

test('a dropped "md" file with no media type replaces the article', async () => {
  await setArticle('before the drop');
  await drop([['dropped.md', '', '# Dropped\n']]);
  await waitFor(async () => (await editorText(driver)) === '# Dropped\n', 5000, 'the dropped text');
  assert.equal(await frame(driver, 'leftFrame').execute('return editor.historySize().undo'), 0);
});

test('a Markdown file dropped below a short article is taken all the same', async () => {
  await setArticle('short');
  await drop([['below.md', '', 'from below\n']], 'document.documentElement');
  await waitFor(async () => (await editorText(driver)) === 'from below\n', 5000, 'the dropped text');
});

for (const [name, type] of [['upper.MD', ''], ['long.markdown', ''], ['notes.txt', 'text/plain']]) {
  test(`a dropped "${name}" is reported as unsupported and changes nothing`, async () => {
    await setArticle('unchanged');
    const before = app.messages().length;
    await drop([[name, type, 'text']]);
    await expectUnsupported([name], before);
    assert.equal(await editorText(driver), 'unchanged');
  });
}

test('of two dropped files only the first is handled', async () => {
  await setArticle('two files');
  const before = app.messages().length;
  await drop([['first.md', '', 'first\n'], ['second.txt', 'text/plain', 'second']]);
  await waitFor(async () => (await editorText(driver)) === 'first\n', 5000, 'the first file');

  await drop([['first.txt', 'text/plain', 'x'], ['second.md', '', 'second\n']]);
  await expectUnsupported([], before);
  assert.equal(app.messages().length, before + 1);
  assert.equal(await editorText(driver), 'first\n');
});

test('dropping text dragged within the editor changes nothing', async () => {
  await setArticle('drag me');
  await frame(driver, 'leftFrame').execute(`
    const transfer = new DataTransfer();
    transfer.setData('text/plain', 'drag');
    document.querySelector('.CodeMirror-lines').dispatchEvent(
      new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));`);
  assert.equal(await editorText(driver), 'drag me');
});
