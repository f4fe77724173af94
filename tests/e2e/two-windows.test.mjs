// Two programs on one profile (every launch is a process of its own): each file's
// unsaved text stays with that file, a restart restores only what belongs to the
// file it opens, and a save goes to the window's own file.

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, frame, waitFor } from '../support/program.mjs';
import { editorText, keptFileText, waitForArticle } from '../support/workbench.mjs';

const docs = fs.mkdtempSync(path.join(process.env.TAVRIN_E2E_ARTIFACTS || '/tmp', 'two-'));
const home = path.join(docs, 'home');
const aPath = path.join(docs, 'a.md');
const bPath = path.join(docs, 'b.md');
fs.writeFileSync(aPath, '# A\n');
fs.writeFileSync(bPath, '# B\n');

const first = await launch({ home, args: [aPath] });
const second = await launch({ home, args: [bPath] });
after(async () => {
  await first.quit();
  await second.quit();
});

const title = (app) => app.driver.executeScript('return document.title');
const append = (app, text) => frame(app.driver, 'leftFrame')
  .execute('editor.replaceRange(arguments[0], CodeMirror.Pos(editor.lastLine()))', text);

async function waitForWindow(app, text, heading) {
  await waitForArticle(app.driver);
  await waitFor(async () => (await editorText(app.driver)) === text, 10000, `the text of ${heading}`);
  await waitFor(async () => (await title(app)) === heading, 5000, `the title "${heading}"`);
}

test('typing in turns in two windows keeps each file\'s text with its file', async () => {
  await waitForWindow(first, '# A\n', 'a.md — Tavrin');
  await waitForWindow(second, '# B\n', 'b.md — Tavrin');
  await append(second, 'b one\n');
  await append(first, 'a one\n');
  await append(second, 'b two\n');
  await waitFor(() => keptFileText(first, aPath) === '# A\na one\n', 5000, 'a.md\'s unsaved text kept');
  await waitFor(() => keptFileText(second, bPath) === '# B\nb one\nb two\n', 5000, 'b.md\'s unsaved text kept');
  // The first window is not asked about the other's file when it opens another.
  assert.equal(await title(first), '● a.md — Tavrin');
});

test('after both close, each file opens with its own unsaved text, and Ctrl+S writes it there', async () => {
  await first.stop();
  await second.stop();
  // The second window was the last to open its file; the first is started on its own.
  first.args = [aPath];
  await first.start();
  await waitForWindow(first, '# A\na one\n', '● a.md — Tavrin');
  await first.driver.executeScript('saveArticle()');
  await waitFor(() => fs.readFileSync(aPath, 'utf8') === '# A\na one\n', 5000, 'a.md saved');
  assert.equal(fs.readFileSync(bPath, 'utf8'), '# B\n');
  await waitFor(async () => (await title(first)) === 'a.md — Tavrin', 5000, 'the mark gone');

  second.args = [bPath];
  await second.start();
  await waitForWindow(second, '# B\nb one\nb two\n', '● b.md — Tavrin');
  assert.equal(fs.readFileSync(aPath, 'utf8'), '# A\na one\n');
});

test('a save while another window wrote the file asks before replacing it', async () => {
  // Both windows on b.md: the second saves, the first (still on a.md) opens b.md.
  await second.driver.executeScript('saveArticle()');
  await waitFor(() => fs.readFileSync(bPath, 'utf8') === '# B\nb one\nb two\n', 5000, 'b.md saved');
  first.setDialogs([{ path: bPath }]);
  await first.driver.executeScript('openMarkdownFile()');
  await waitForWindow(first, '# B\nb one\nb two\n', 'b.md — Tavrin');
  await append(first, 'from the first\n');
  await waitFor(async () => (await title(first)) === '● b.md — Tavrin', 5000, 'the first window\'s mark');
  await append(second, 'from the second\n');
  await second.driver.executeScript('saveArticle()');
  await waitFor(() => fs.readFileSync(bPath, 'utf8').includes('from the second'), 5000, 'the second window\'s save');
  const barOrQuestion = () => first.driver.executeScript(`
    return !document.getElementById('fileChangedBar').hidden
      || document.getElementById('modal-unsaved').getAttribute('aria-hidden') === 'false'`);
  await waitFor(barOrQuestion, 5000, 'the first window told of the other\'s save');
  await first.driver.executeScript('saveArticle()');
  await waitFor(() => first.driver.executeScript(
    'return document.getElementById("modal-unsaved").getAttribute("aria-hidden") === "false"'), 5000, 'the question');
  assert.match(await first.driver.executeScript('return document.getElementById("modal-unsaved-text").textContent'),
    /文件已在别处被修改/);
  assert.ok(fs.readFileSync(bPath, 'utf8').includes('from the second'), 'the other window\'s text is still on disk');
});
