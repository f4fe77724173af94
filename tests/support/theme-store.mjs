// Shared steps of the whole-program tests of the user's own themes: the theme list,
// the theme editor dialog and its two frames.

import { bridgeCall, frame, waitFor } from './program.mjs';

export const builtinIds = ['gzh_default', 'orangeheart', 'rainbow', 'lapis', 'pie', 'maize', 'purple', 'phycat'];

export async function storedRows(driver) {
  const answer = await bridgeCall(driver, 'invokeCommand', 'selectRows',
    { db: 'sqlite:data.db', query: 'SELECT * FROM CustomTheme', values: [] });
  if (!answer.ok) throw new Error(`reading the themes: ${answer.error}`);
  return answer.value;
}

// Stores a custom theme straight into the database, as an earlier run would have;
// yields its theme id.
export async function storeCustomTheme(driver, css) {
  const inserted = await bridgeCall(driver, 'invokeCommand', 'executeStatement', {
    db: 'sqlite:data.db',
    query: 'INSERT INTO CustomTheme (name, content, createdAt) VALUES (?, ?, ?);',
    values: ['自定义主题', css, new Date().toISOString()],
  });
  if (!inserted.ok) throw new Error(`storing a theme: ${inserted.error}`);
  const rows = await storedRows(driver);
  return `customTheme${rows[rows.length - 1].id}`;
}

export function listIds(driver) {
  return driver.executeScript('return [...document.querySelectorAll("#gzhThemeSelector li")].map((li) => li.id)');
}

export function selectedIds(driver) {
  return driver.executeScript(
    'return [...document.querySelectorAll("#gzhThemeSelector li.selected")].map((li) => li.id)');
}

export function isEditorOpen(driver) {
  return driver.executeScript('return document.getElementById("modal-css-editor").classList.contains("is-open")');
}

export function editorContent(driver) {
  return frame(driver, 'cssLeftFrame').execute('return typeof getContent === "function" ? getContent() : null');
}

// Marks the current theme layer of a frame, so that its replacement can be told apart.
export function markThemeLayer(driver, frameId) {
  return frame(driver, frameId).execute('document.getElementById("theme").setAttribute("data-old", "")');
}

export function waitForNewThemeLayer(driver, frameId, what) {
  return waitFor(() => frame(driver, frameId).execute(`
    const layer = document.getElementById('theme');
    return Boolean(layer) && !layer.hasAttribute('data-old');`), 10000, what);
}

// Clicks an item's icon in the theme list (the edit icon of a custom theme, the plus of
// the create entry), as the user does, and waits until a fresh editor shows `text`.
export async function openEditorFromList(driver, itemId, text) {
  await frame(driver, 'cssLeftFrame').execute('window.oldEditorPage = true').catch(() => {});
  await driver.findElement({ id: 'gzhThemeButton' }).click();
  await driver.findElement({ css: `#${itemId} > span:last-child` }).click();
  await waitForFreshEditor(driver, text);
}

export async function waitForFreshEditor(driver, text) {
  await waitFor(async () => (await isEditorOpen(driver)) && frame(driver, 'cssLeftFrame').execute(`
    return !window.oldEditorPage && typeof getContent === 'function' && getContent() === arguments[0];`, text),
  30000, 'the theme editor to show its text');
  await settleEditorDialog(driver);
  // The change message of the filling reaches the draft and the preview frame.
  await waitFor(() => driver.executeScript(`
    return customThemeDraft === arguments[0] &&
      document.getElementById('cssRightFrame').contentWindow.document.getElementById('theme').textContent === arguments[0];`,
  text), 15000, 'the draft in the theme preview');
}

// Types at the end of the CSS editor's text, as keystrokes.
export async function typeAtEnd(driver, keys) {
  await frame(driver, 'cssLeftFrame').within(async () => {
    await driver.executeScript('editor.focus(); editor.setCursor(editor.lineCount(), 0);');
    await driver.actions().sendKeys(keys).perform();
  });
}

const footerButtons = {
  保存: '#saveThemeButton',
  取消: '#modal-css-editor footer button[data-micromodal-close]',
  删除: '#btnDeleteTheme',
  导入: '#modal-css-editor footer button[aria-label="Import CSS file"]',
};

// Clicks a footer button of the theme editor, known by its text.
export async function clickFooterButton(driver, text) {
  const button = await driver.findElement({ css: footerButtons[text] });
  const shown = await driver.executeScript('return arguments[0].textContent', button);
  if (shown !== text) throw new Error(`the button reads ${shown}, not ${text}`);
  await button.click();
}

// Under the headless X server the engine moves animations on, and sends their end
// events, only while it draws, which it does after input. A dialog could stay half slid
// in, its buttons moving under a click, or never finish leaving; so its animations are
// played to their end here, and a small pointer move lets the engine draw.
const finishDialogAnimations = `
  const modal = document.getElementById('modal-css-editor');
  for (const animation of modal.getAnimations({ subtree: true })) animation.finish();`;

async function nudge(driver) {
  await driver.actions().move({ x: 3, y: 3 }).move({ x: 4, y: 3 }).perform();
}

export async function settleEditorDialog(driver) {
  await driver.executeScript(finishDialogAnimations);
  await nudge(driver);
}

export async function waitForClosedEditor(driver) {
  await waitFor(async () => {
    const closed = await driver.executeScript(`
      const dialog = document.getElementById('modal-css-editor');
      if (dialog.getAttribute('aria-hidden') !== 'true') return false;
      if (!dialog.classList.contains('is-open')) return true;
      ${finishDialogAnimations}
      return false;`);
    if (!closed) await nudge(driver);
    return closed;
  }, 20000, 'the theme editor to close');
}
