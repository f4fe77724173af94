// Style sheets nested a thousand levels deep once ended the web process at every render,
// and, kept as the article or as the chosen theme, at every start after. Stored before a
// start, each must leave a usable editor and a preview that shows the article with a
// plain notice, its style sheet cut to 64 levels, and no web process lost.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { frame, launch, waitFor } from '../support/program.mjs';
import { closeAndRestart, editorText, typeInEditor, waitForArticle } from '../support/workbench.mjs';
import { clickFooterButton, settleEditorDialog, storeCustomTheme, waitForClosedEditor } from '../support/theme-store.mjs';

const deepArticle = `<style>\n${'p{'.repeat(1000)}color:red${'}'.repeat(1000)}\n</style>\n\nbody text`;
const deepTheme = `${'#tavrin p{'.repeat(1000)}color:red${'}'.repeat(1000)}`;
const crashWarning = /web process ended unexpectedly/;

let app;

before(async () => {
  app = await launch();
  await waitForArticle(app.driver);
});

after(() => app?.quit());

// The deepest brace nesting of a style sheet text without strings or comments.
const braceDepthScript = `
  let depth = 0, deepest = 0;
  for (const c of arguments[0]) {
    if (c === '{') deepest = Math.max(deepest, ++depth);
    else if (c === '}') depth -= 1;
  }
  return deepest;`;

async function deepestNesting(frameId, styleTextScript) {
  const text = await frame(app.driver, frameId).execute(styleTextScript);
  return app.driver.executeScript(braceDepthScript, text);
}

function previewState(driver) {
  return frame(driver, 'rightFrame').execute(`
    const article = document.getElementById('tavrin');
    const notice = document.getElementById('nesting-notice');
    return {
      busy: typeof renderQueue === 'undefined' || renderQueue.busy(),
      text: article ? article.innerText : null,
      notice: notice ? notice.textContent : null,
      noticeOutside: !notice || !notice.closest('#tavrin'),
    };`);
}

async function assertEditorTakesKeys(text) {
  assert.equal(await waitFor(async () => (await editorText(app.driver)) === text || null, 20000,
    'the article in the editor'), true);
  await frame(app.driver, 'leftFrame').execute('editor.execCommand("goDocEnd")');
  await typeInEditor(app.driver, 'Z');
  await waitFor(async () => (await editorText(app.driver)) === `${text}Z`, 5000, 'the typed letter');
}

async function waitForNotice(expected) {
  return waitFor(async () => {
    const state = await previewState(app.driver);
    return !state.busy && state.text !== null && state.text.includes('body text') && state.notice !== null
      && state.notice.includes(expected) && state;
  }, 30000, `the article with the notice "${expected}"`);
}

test('an article holding a style sheet nested 1000 deep opens, renders and takes keys after a restart', async () => {
  await app.driver.executeScript('localStorage.setItem("lastArticle", arguments[0])', deepArticle);
  await closeAndRestart(app);
  await assertEditorTakesKeys(deepArticle);

  const state = await waitForNotice('文章中的样式嵌套过深，超出 64 层的规则已忽略。');
  assert.equal(state.noticeOutside, true);
  assert.equal(await deepestNesting('rightFrame', 'return document.querySelector("#tavrin style").textContent'), 64);
  assert.doesNotMatch(app.log(), crashWarning);

  // The copies are made from the bounded article.
  const copy = await frame(app.driver, 'rightFrame').executeAsync(
    'const done = arguments[0]; getContentForGzh().then(done, (e) => done("FAILED " + e));');
  assert.match(copy, /body text/);
  assert.doesNotMatch(copy, /嵌套/);

  // An SVG style element is read as a style sheet too.
  const svgArticle = `<svg><style>${'p{'.repeat(1000)}color:red${'}'.repeat(1000)}</style></svg>\n\nbody text`;
  await frame(app.driver, 'leftFrame').execute('setContent(arguments[0])', svgArticle);
  await waitFor(async () => (await frame(app.driver, 'rightFrame').execute(
    'return Boolean(document.querySelector("#tavrin svg style"))')), 20000, 'the SVG article');
  await waitForNotice('文章中的样式嵌套过深');
  assert.equal(await deepestNesting('rightFrame', 'return document.querySelector("#tavrin svg style").textContent'), 64);

  // Without the deep rules the notice goes.
  await app.driver.executeScript('localStorage.setItem("lastArticle", "plain body text")');
  await closeAndRestart(app);
  await waitFor(async () => {
    const current = await previewState(app.driver);
    return !current.busy && current.text === 'plain body text' && current.notice === null;
  }, 30000, 'the plain article without a notice');
});

test('a custom theme nested 1000 deep, chosen for WeChat, applies cut to 64 levels after a restart', async () => {
  const article = 'body text';
  await app.driver.executeScript('localStorage.setItem("lastArticle", arguments[0])', article);
  const themeId = await storeCustomTheme(app.driver, deepTheme);
  await app.driver.executeScript('localStorage.setItem("gzhTheme", arguments[0])', themeId);
  await closeAndRestart(app);
  await assertEditorTakesKeys(article);

  const state = await waitForNotice('主题样式嵌套过深，超出 64 层的规则已忽略。');
  assert.equal(state.noticeOutside, true);
  assert.equal(await app.driver.executeScript('return selectedTheme'), themeId);
  assert.equal(await deepestNesting('rightFrame', 'return document.getElementById("theme").textContent'), 64);
  const copy = await frame(app.driver, 'rightFrame').executeAsync(
    'const done = arguments[0]; getContentForGzh().then(done, (e) => done("FAILED " + e));');
  assert.match(copy, /body text/);

  // The theme editor shows the stored text and previews it bounded, with the notice;
  // the theme can be deleted from there.
  await app.driver.findElement({ id: 'gzhThemeButton' }).click();
  await app.driver.findElement({ css: `#${themeId} > span:last-child` }).click();
  await waitFor(() => frame(app.driver, 'cssLeftFrame').execute(
    'return typeof getContent === "function" && getContent() === arguments[0]', deepTheme), 30000, 'the theme editor');
  await settleEditorDialog(app.driver);
  await waitFor(() => frame(app.driver, 'cssRightFrame').execute(`
    const notice = document.getElementById('nesting-notice');
    return notice !== null && notice.textContent.includes('主题样式嵌套过深');`), 15000, 'the notice in the theme preview');
  assert.equal(await deepestNesting('cssRightFrame', 'return document.getElementById("theme").textContent'), 64);
  await clickFooterButton(app.driver, '删除');
  await waitForClosedEditor(app.driver);
  await waitFor(async () => (await app.driver.executeScript('return localStorage.getItem("gzhTheme")')) === 'gzh_default',
    10000, 'the default theme chosen');
  await waitFor(async () => (await previewState(app.driver)).notice === null, 10000, 'the notice to go');
  assert.doesNotMatch(app.log(), crashWarning);
});
