// When the main window's web process ends twice in a short time, the next start is safe:
// the editor holds the kept article, the preview neither renders it nor applies the
// custom theme, and a message says so until the writer goes on. The web process is ended
// from outside (SIGKILL), as a crash ends it; that also ends the WebDriver session, so
// the safe state is looked at after a restart, which must still start safe.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { frame, launch, origin, waitFor } from '../support/program.mjs';
import { closeAndRestart, editorText, typeInEditor, waitForArticle } from '../support/workbench.mjs';
import { storeCustomTheme } from '../support/theme-store.mjs';

const article = 'safe mode body text';
const themeCss = '#tavrin p { color: rgb(1, 2, 3); }';
const endWarning = /web process ended unexpectedly/g;

let app;
let themeId;

before(async () => {
  app = await launch();
  await waitForArticle(app.driver);
  await app.driver.executeScript('localStorage.setItem("lastArticle", arguments[0])', article);
  themeId = await storeCustomTheme(app.driver, themeCss);
  await app.driver.executeScript('localStorage.setItem("gzhTheme", arguments[0])', themeId);
  await closeAndRestart(app);
});

after(() => app?.quit());

// The program's web processes, children of the program in the driver's process group.
function webProcesses() {
  const program = execFileSync('pgrep', ['-g', String(app.driverProcess.pid), '-x', 'tavrin'], { encoding: 'utf8' })
    .split('\n').filter(Boolean).map(Number)[0];
  let children = [];
  try {
    children = execFileSync('pgrep', ['-P', String(program), '-x', 'WebKitWebProces'], { encoding: 'utf8' })
      .split('\n').filter(Boolean).map(Number);
  } catch {
    // none running just now
  }
  return children;
}

// The kept article file as it is now: each load of the page keeps the article anew.
function keptArticleVersion() {
  try {
    const stat = fs.statSync(path.join(app.dataDir, 'lastArticle.md'));
    return `${stat.ino}:${stat.mtimeMs}`;
  } catch {
    return null;
  }
}

// Ends the web processes as a crash would and waits until the page has loaded again: a
// web process ended while it starts up takes the whole program with it (the engine
// aborts), which no page can cause.
async function endWebProcess() {
  const endsBefore = (app.log().match(endWarning) || []).length;
  const running = await waitFor(() => webProcesses().length > 0 && webProcesses(), 15000, 'a web process');
  const kept = keptArticleVersion();
  for (const pid of running) process.kill(pid, 'SIGKILL');
  await waitFor(() => (app.log().match(endWarning) || []).length > endsBefore, 15000, 'the program to notice the end');
  await waitFor(() => keptArticleVersion() !== kept, 20000, 'the page to load again');
}

function previewState() {
  return frame(app.driver, 'rightFrame').execute(`
    const article = document.getElementById('tavrin');
    const theme = document.getElementById('theme');
    return {
      article: article ? article.innerText : null,
      theme: theme ? theme.textContent : null,
      renders: typeof renderCount === 'function' ? renderCount() : -1,
    };`);
}

function safeMessage() {
  return app.driver.executeScript(`
    const box = document.getElementById('safeModeMessage');
    return { text: box.innerText, shown: getComputedStyle(box).display !== 'none' };`);
}

test('two ends of the web process in a short time make the next start safe, until the writer goes on', async () => {
  await waitFor(async () => (await previewState()).article === article, 20000, 'the article in the preview');
  await endWebProcess();
  await endWebProcess();
  assert.match(app.log(), /starting its page safe/);
  // The WebDriver session ended with the first end; the program is still running.
  await app.restart();

  assert.equal(await app.driver.getCurrentUrl(), `${origin}index.html?safe=1`);
  assert.equal(await waitFor(async () => (await editorText(app.driver)) === article || null, 20000,
    'the article in the editor'), true);
  const message = await safeMessage();
  assert.equal(message.shown, true);
  assert.match(message.text, /预览已暂停/);
  assert.match(message.text, /两次意外退出/);
  assert.match(message.text, /继续预览/);
  // The writer's choice of theme stays stored and marked; the default theme stands in.
  await waitFor(async () => (await previewState()).theme, 10000, 'the stand-in theme');
  const safe = await previewState();
  assert.equal(safe.article, null);
  assert.equal(safe.renders, 0);
  assert.doesNotMatch(safe.theme, /rgb\(1, 2, 3\)/);
  assert.equal(await app.driver.executeScript('return localStorage.getItem("gzhTheme")'), themeId);
  assert.deepEqual(await app.driver.executeScript(
    'return [...document.querySelectorAll("#gzhThemeSelector li.selected")].map((li) => li.id)'), [themeId]);

  // Editing is kept, and still not rendered.
  await frame(app.driver, 'leftFrame').execute('editor.execCommand("goDocEnd")');
  await typeInEditor(app.driver, '!');
  await waitFor(async () => (await app.driver.executeScript('return localStorage.getItem("lastArticle")')) === `${article}!`,
    5000, 'the edit kept');
  assert.equal((await previewState()).renders, 0);

  // The theme list opens over the message: its entries take clicks.
  await app.driver.findElement({ id: 'gzhThemeButton' }).click();
  const listOnTop = await app.driver.executeScript(`
    const item = document.getElementById(arguments[0]).getBoundingClientRect();
    const hit = document.elementFromPoint(item.left + 20, item.top + item.height / 2);
    return Boolean(hit && hit.closest('#themeOverlay'));`, themeId);
  assert.equal(listOnTop, true);
  await app.driver.executeScript('hideThemeOverlay()');

  // Going on renders the article in the writer's theme and tells the host.
  await app.driver.findElement({ id: 'leaveSafeModeButton' }).click();
  await waitFor(async () => (await previewState()).article === `${article}!`, 20000, 'the article in the preview');
  assert.equal((await safeMessage()).shown, false);
  await waitFor(() => frame(app.driver, 'rightFrame').execute(
    'return getComputedStyle(document.querySelector("#tavrin p")).color === "rgb(1, 2, 3)"'), 10000, 'the custom theme');
  assert.equal(await app.driver.getCurrentUrl(), `${origin}index.html`);
  const record = fs.readFileSync(path.join(app.dataDir, 'web-process-ends'), 'utf8');
  assert.doesNotMatch(record, /^main /m);

  // The next start is an ordinary one.
  await closeAndRestart(app);
  assert.equal(await app.driver.getCurrentUrl(), `${origin}index.html`);
  assert.equal((await safeMessage()).shown, false);
  await waitFor(async () => (await previewState()).article === `${article}!`, 20000, 'the article in the preview');

  // An article that still ends the process comes back to a safe start, not a loop.
  await endWebProcess();
  await endWebProcess();
  await app.restart();
  assert.equal(await app.driver.getCurrentUrl(), `${origin}index.html?safe=1`);
  assert.equal((await safeMessage()).shown, true);
});

// An image is a document of its own to the engine, out of the reach of the style
// bound: an SVG image whose style sheet nests a thousand levels ends the web process
// whenever the preview shows it.
test('an article that ends the web process at every render comes back in a safe start', async () => {
  await app.driver.findElement({ id: 'leaveSafeModeButton' }).click();
  await waitFor(async () => (await previewState()).article !== null, 20000, 'the article in the preview');
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><style>${'p{'.repeat(1000)}fill:red`
    + `${'}'.repeat(1000)}</style><rect width="10" height="10"/></svg>`;
  const fatal = `fatal image\n\n![x](data:image/svg+xml,${encodeURIComponent(svg)})`;
  const endsBefore = (app.log().match(endWarning) || []).length;
  await frame(app.driver, 'leftFrame').execute('setContent(arguments[0])', fatal).catch(() => {});
  // Ended by the render, then again by the render after the reload; then the safe load.
  await waitFor(() => (app.log().match(endWarning) || []).length >= endsBefore + 2, 30000, 'two ends');
  await waitFor(() => /starting its page safe/.test(app.log().split(endWarning).pop()), 20000, 'the safe load');
  await app.restart();

  assert.equal(await app.driver.getCurrentUrl(), `${origin}index.html?safe=1`);
  assert.equal(await waitFor(async () => (await editorText(app.driver)) === fatal || null, 20000,
    'the article in the editor'), true);
  assert.equal((await safeMessage()).shown, true);
  assert.equal((await previewState()).article, null);
});
