// Articles that once froze the program at every start, stored as the last article: the
// program must come up with the article in a usable editor, and the preview must settle
// on an article, no article (a header it cannot read) or a plain notice.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, frame, waitFor } from '../support/program.mjs';
import { closeAndRestart, editorText, typeInEditor, waitForArticle } from '../support/workbench.mjs';

// Nine anchors, each a list of nine aliases of the one before: a title of 9^9 items.
function yamlAliasBomb() {
  const lines = ['---', 'a0: &a0 ["lol","lol","lol","lol","lol","lol","lol","lol","lol"]'];
  for (let level = 1; level <= 8; level += 1) {
    const previous = `*a${level - 1}`;
    lines.push(`a${level}: &a${level} [${Array(9).fill(previous).join(',')}]`);
  }
  lines.push('title: *a8', '---', '', 'Body text.');
  return lines.join('\n');
}

const cases = [
  { name: 'a YAML alias bomb in the front matter', text: yamlAliasBomb(), preview: 'no article' },
  { name: '"![" repeated 20,000 times', text: '!['.repeat(20000), preview: 'settled' },
  { name: '10,000 nested list levels', text: `${'- '.repeat(10000)}x`, preview: 'settled' },
  { name: '"*" repeated 50,000 times after a word', text: `a ${'*'.repeat(50000)}`, preview: 'notice' },
  { name: '"[" repeated 50,000 times after a word', text: `a ${'['.repeat(50000)}`, preview: 'settled' },
];

let app;

before(async () => {
  app = await launch();
  await waitForArticle(app.driver);
});

after(async () => {
  await app?.quit();
});

function previewState(driver) {
  return frame(driver, 'rightFrame').execute(`
    if (typeof renderQueue === 'undefined' || renderQueue.busy()) return 'busy';
    if (document.getElementById('render-notice')) return 'notice';
    return document.getElementById('tavrin') ? 'article' : 'no article';`);
}

for (const { name, text, preview } of cases) {
  test(`a start after ${name} shows the article in a usable editor`, async () => {
    await app.driver.executeScript('localStorage.setItem("lastArticle", arguments[0])', text);
    await closeAndRestart(app);
    assert.equal(await waitFor(async () => (await editorText(app.driver)) === text || null, 20000,
      'the article in the editor'), true);

    await frame(app.driver, 'leftFrame').execute('editor.execCommand("goDocEnd")');
    await typeInEditor(app.driver, 'Z');
    await waitFor(async () => (await editorText(app.driver)) === `${text}Z`, 5000, 'the typed letter');

    const state = await waitFor(async () => {
      const current = await previewState(app.driver);
      return current === 'busy' ? null : current;
    }, 30000, 'the preview to settle');
    if (preview !== 'settled') assert.equal(state, preview);
  });
}
