// Files named on the command line that are not an ordinary text yet: one that does
// not exist is started and made by the first save, an empty one is that file, and
// what is no regular file is refused with a message instead of being read.

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, waitFor } from '../support/program.mjs';
import { editorText } from '../support/workbench.mjs';

const docs = fs.mkdtempSync(path.join(process.env.TAVRIN_E2E_ARTIFACTS || '/tmp', 'new-'));
const fresh = path.join(docs, 'new-post.md');
const empty = path.join(docs, 'empty.md');
const zero = path.join(docs, 'zero.md');
fs.writeFileSync(empty, '');
fs.symlinkSync('/dev/zero', zero);

const app = await launch({ args: [fresh] });
after(() => app.quit());

const title = () => app.driver.executeScript('return document.title');

test('a file that does not exist yet is started empty and made by the first save', async () => {
  await waitFor(async () => (await title()) === 'new-post.md — Tavrin', 20000, 'the new file in the title');
  assert.equal(await editorText(app.driver), '');
  assert.equal(fs.existsSync(fresh), false);
  await app.driver.executeScript('saveArticle()');
  await waitFor(() => fs.existsSync(fresh), 5000, 'the file made');
  assert.equal(fs.readFileSync(fresh, 'utf8'), '');
});

test('an empty file opens as that file', async () => {
  app.args = [empty];
  await app.restart();
  await waitFor(async () => (await title()) === 'empty.md — Tavrin', 20000, 'the empty file in the title');
});

test('a link to a device is refused with a message, not read', async () => {
  const before = app.messages().length;
  app.args = [zero];
  await app.restart();
  await waitFor(() => app.messages().length > before, 20000, 'the message');
  assert.match(app.messages()[before].text, /不是普通文件/);
  await waitFor(async () => (await editorText(app.driver)) !== null, 20000, 'the editor');
  assert.equal(await title(), 'empty.md — Tavrin', 'the file worked on last instead');
});
