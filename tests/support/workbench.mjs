// Shared steps of the workbench's whole-program tests.

import fs from 'node:fs';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { frame, waitFor } from './program.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export const sampleArticle = fs.readFileSync(path.join(root, 'resources', 'example.md'), 'utf8');

export function editorText(driver) {
  return frame(driver, 'leftFrame').execute('return typeof editor === "undefined" ? null : editor.getValue()');
}

// Waits until the load sequence has put an article into the editor, and returns it.
export async function waitForArticle(driver) {
  return waitFor(async () => {
    const text = await editorText(driver);
    return text ? text : null;
  }, 20000, 'the article in the editor');
}

export function storedArticle(driver) {
  return driver.executeScript('return localStorage.getItem("lastArticle")');
}

// The unsaved text the host keeps for the article file `file` in `app`'s profile, or null.
export function keptFileText(app, file) {
  const folder = path.join(app.dataDir, 'recovery');
  if (!fs.existsSync(folder)) return null;
  for (const name of fs.readdirSync(folder)) {
    if (!name.endsWith('.json')) continue;
    try {
      const record = JSON.parse(fs.readFileSync(path.join(folder, name), 'utf8'));
      if (record.file === file) return record.text;
    } catch {
      // being replaced just now
    }
  }
  return null;
}

// Starts recording every message the preview frame receives, as window.seen there.
export function recordPreviewMessages(driver) {
  return frame(driver, 'rightFrame').execute(`
    window.seen = [];
    if (!window.recording) {
      window.recording = true;
      window.addEventListener('message', (event) => window.seen.push(event.data));
    }`);
}

export function previewMessages(driver, type) {
  return frame(driver, 'rightFrame').execute(
    'return window.seen.filter((m) => m && m.type === arguments[0])', type);
}

export function isShown(driver, id) {
  return driver.executeScript(
    'const e = document.getElementById(arguments[0]); return getComputedStyle(e).display !== "none"', id);
}

// Clicks the centre of an element inside a frame, as the user would.
export async function clickInFrame(driver, frameId, selector) {
  await frame(driver, frameId).within(async () => {
    await driver.findElement({ css: selector }).click();
  });
}

// Types at the editor's cursor, as keystrokes.
export async function typeInEditor(driver, text) {
  await frame(driver, 'leftFrame').within(async () => {
    await driver.executeScript('editor.focus()');
    await driver.actions().sendKeys(text).perform();
  });
}

export async function assetText(driver, assetPath) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    fetch(arguments[0]).then((r) => r.text()).then(done, (e) => done('FAILED ' + e));`, assetPath);
}

// Closes the main window as the user does and starts the program again once every
// process of the program has ended by itself. Killing it instead would lose local
// storage writes that WebKit has not flushed yet.
export async function closeAndRestart(app) {
  await app.driver.executeScript('window.tavrin.closeWindow()').catch(() => {});
  const group = app.driverProcess.pid;
  await waitFor(() => programProcesses(group).length === 0, 15000, 'the program to exit');
  await app.restart();
}

function programProcesses(group) {
  try {
    const out = execFileSync('pgrep', ['-g', String(group), '-l'], { encoding: 'utf8' });
    return out.split('\n').filter((line) => line.trim() !== '' && !/WebKitWebDriver/.test(line));
  } catch {
    return []; // pgrep finds nothing
  }
}

// Waits until a dialog that has just opened stops sliding in: a click while it moves
// may land beside its target.
export function waitForDialogSettled(driver, id) {
  return waitFor(() => driver.executeScript(
    'return document.getElementById(arguments[0]).getAnimations({ subtree: true }).length === 0', id),
  5000, `the dialog ${id} to settle`);
}

// Marks the current theme layer, so that its replacement can be told apart.
export function markThemeLayer(driver) {
  return frame(driver, 'rightFrame').execute(`
    const layer = document.getElementById('theme');
    if (layer) layer.setAttribute('data-old', '');`);
}

// Waits until the theme layer marked by `markThemeLayer` has been replaced by a non-empty
// one over a rendered article.
export function waitForNewThemeLayer(driver, what) {
  return waitFor(() => frame(driver, 'rightFrame').execute(`
    const layer = document.getElementById('theme');
    return Boolean(layer) && !layer.hasAttribute('data-old') && layer.textContent !== '' &&
      Boolean(document.querySelector('#tavrin h2'));`), 10000, `the theme layer of ${what}`);
}

// The preview's WeChat copy of the article; fails the test when the conversion fails.
export async function wechatCopy(driver) {
  const html = await frame(driver, 'rightFrame').executeAsync(`
    const done = arguments[0];
    getContentForGzh().then(done, (error) => done({ error: String(error) }));`);
  if (typeof html !== 'string') throw new Error(`the WeChat copy failed: ${JSON.stringify(html)}`);
  return html;
}
