// The article's file: the editor's form of a file's text, the window title, and the
// record kept with the host (which alone decides which files the page may write).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts, pageContext } from '../support/page-context.mjs';

function articleFilePage(host = {}) {
  const calls = [];
  const bridge = {
    keepArticleSource: async (file, unsaved) => { calls.push([file, unsaved]); },
    loadArticleSource: async () => ({ file: null, unsaved: false }),
    ...host,
  };
  const page = loadPageScripts(['core/stored-keys.js', 'utils.js', 'core/base64.js', 'core/local-image-address.js', 'core/article-identity.js', 'core/article-file.js'],
    pageContext({ window: {} }));
  page.bridge = () => bridge;
  return { page, calls };
}

test('a file\'s text as the editor holds it', () => {
  const { page } = articleFilePage();
  const cases = [
    ['plain\n', 'plain\n'],
    ['\uFEFF# mark\r\nline\r\n', '# mark\nline\n'],
    ['a lone\rreturn stays', 'a lone\rreturn stays'],
    ['mixed\r\nand\nlone\r', 'mixed\nand\nlone\r'],
    ['inner \uFEFF stays', 'inner \uFEFF stays'],
    ['', ''],
  ];
  for (const [file, editor] of cases) assert.equal(page.editorTextOf(file), editor, JSON.stringify(file));
});

test('two stamps are the same version when both are missing or hold the same bytes', () => {
  const { page } = articleFilePage();
  const a = { exists: true, size: 4, modified: '1', hash: 'h1' };
  assert.equal(page.sameFileVersion(a, { ...a, modified: '2' }), true);
  assert.equal(page.sameFileVersion(a, { ...a, hash: 'h2' }), false);
  assert.equal(page.sameFileVersion(a, { exists: false }), false);
  assert.equal(page.sameFileVersion({ exists: false }, { exists: false }), true);
  assert.equal(page.sameFileVersion(null, a), false);
});

test('the window title names the file and marks unsaved changes', () => {
  const { page } = articleFilePage();
  assert.equal(page.windowTitleOf('/home/w/post.md', false), 'post.md — Tavrin');
  assert.equal(page.windowTitleOf('/home/w/文章 1.md', true), '● 文章 1.md — Tavrin');
  assert.equal(page.windowTitleOf(null, true), 'Tavrin');
});

test('the file and its unsaved mark are told to the host on a change only', async () => {
  const { page, calls } = articleFilePage();
  await page.setArticleFile('/home/w/post.md');
  assert.equal(page.getArticleFile(), '/home/w/post.md');
  assert.equal(page.getArticleFolder(), '/home/w');
  await page.setArticleUnsaved(true);
  await page.setArticleUnsaved(true);
  assert.equal(page.isArticleUnsaved(), true);
  await page.setArticleFile('relative.md');
  assert.equal(page.getArticleFile(), null);
  assert.equal(page.getArticleFolder(), null);
  // An article of its own has nothing unsaved to a file.
  await page.setArticleUnsaved(true);
  assert.equal(page.isArticleUnsaved(), false);
  assert.deepEqual(calls, [['/home/w/post.md', false], ['/home/w/post.md', true], [null, false]]);
});

test('the host\'s record wins over local storage\'s copy', async () => {
  const { page } = articleFilePage({ loadArticleSource: async () => ({ file: '/srv/kept.md', unsaved: true }) });
  page.localStorage.setItem('articleFile', '/older.md');
  assert.equal(page.getArticleFile(), '/older.md');
  assert.deepEqual({ ...(await page.restoreArticleFile()) }, { file: '/srv/kept.md', unsaved: true });
  assert.equal(page.getArticleFile(), '/srv/kept.md');
  assert.equal(page.getArticleFolder(), '/srv');
});
