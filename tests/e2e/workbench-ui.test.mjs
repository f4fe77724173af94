// Platforms, the tool buttons, the theme list, the menus and the modals of the main window.

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, frame, waitFor } from '../support/program.mjs';
import {
  waitForArticle, recordPreviewMessages, previewMessages, isShown, clickInFrame, assetText, closeAndRestart,
  waitForDialogSettled,
} from '../support/workbench.mjs';

const app = await launch();
after(() => app.quit());

// The user's own code-block settings and WeChat theme, read by the controller at start.
const userSettings = { isMacStyle: true, hightlightTheme: 'monokai', fontSize: '14px', fontFamily: null };
await app.driver.executeScript(
  'localStorage.setItem("codeblockSettings", arguments[0]); localStorage.setItem("gzhTheme", "lapis");',
  JSON.stringify(userSettings));
await closeAndRestart(app);
const { driver } = app;
await waitForArticle(driver);

function click(id) {
  return driver.findElement({ id }).click();
}

// The open theme list covers the tool buttons and the more menu covers the theme
// button, so the list is opened last and through the button's own click.
async function openListAndMenus() {
  await click('more-button');
  await click('titlebar-title');
  await driver.executeScript('document.getElementById("gzhThemeButton").click()');
}

function shownToolButtons() {
  return driver.executeScript(`return [...document.querySelectorAll('.overlay-button')]
    .filter((b) => getComputedStyle(b).display !== 'none').map((b) => b.textContent.trim())`);
}

async function lastUpdate() {
  const updates = await previewMessages(driver, 'onUpdate');
  return updates[updates.length - 1];
}

test('another platform hides the WeChat-only buttons and gets its default theme with github', async () => {
  await recordPreviewMessages(driver);
  await click('toutiao-button');
  await waitFor(async () => (await previewMessages(driver, 'onUpdate')).length === 1, 5000, 'onUpdate');
  const update = await lastUpdate();
  assert.equal(update.themeValue, await assetText(driver, 'themes/toutiao_default.css'));
  assert.equal(update.highlightCss, await assetText(driver, 'vendor/highlight/styles/github.min.css'));
  assert.deepEqual(update.codeblockSettings,
    { isMacStyle: false, hightlightTheme: 'github', fontSize: '12px', fontFamily: null });
  assert.equal('previewMode' in update, false);
  assert.deepEqual(await shownToolButtons(), ['预览', '脚注', '复制']);
  assert.equal(await driver.executeScript('return localStorage.getItem("gzhTheme")'), 'lapis');
  assert.equal(await driver.executeScript('return platform'), 'toutiao');
});

test('back on WeChat the stored theme returns with the user\'s code-block settings', async () => {
  await recordPreviewMessages(driver);
  await click('gzh-button');
  await waitFor(async () => (await previewMessages(driver, 'onUpdate')).length === 1, 5000, 'onUpdate');
  const update = await lastUpdate();
  assert.equal(update.themeValue, await assetText(driver, 'themes/lapis.css'));
  assert.equal(update.highlightCss, await assetText(driver, 'vendor/highlight/styles/monokai.min.css'));
  assert.deepEqual(update.codeblockSettings, userSettings);
  assert.deepEqual(await shownToolButtons(), ['主题', '样式', '预览', '脚注', '深色', '长图', '复制', '发布']);
});

test('the preview mode button switches the mode and its icon, and the mode survives platform changes', async () => {
  await recordPreviewMessages(driver);
  const button = await driver.findElement({ id: 'previewModeButton' });
  const icon = () => driver.executeScript(
    'return document.querySelector("#previewModeButton use").getAttribute("href")');
  assert.equal(await icon(), '#desktopIcon');
  await button.click();
  assert.equal(await icon(), '#mobileIcon');
  await click('medium-button');
  await click('gzh-button');
  await waitFor(async () => (await previewMessages(driver, 'onUpdate')).length === 2, 5000, 'two theme changes');
  assert.equal(await driver.executeScript('return previewMode'), 'desktop_style.css');
  await button.click();
  assert.equal(await icon(), '#desktopIcon');
  const modes = (await previewMessages(driver, 'onPeviewModeChange')).map((m) => m.previewMode);
  assert.deepEqual(modes, ['desktop_style.css', 'style.css']);
});

test('footnotes, while on, follow every rendering and the button shows it', async () => {
  await recordPreviewMessages(driver);
  const button = await driver.findElement({ id: 'footnoteButton' });
  await button.click();
  assert.match(await button.getAttribute('class'), /\bactive\b/);
  await frame(driver, 'leftFrame').execute('setContent("[a](https://example.com)")');
  await waitFor(async () => {
    const types = (await frame(driver, 'rightFrame').execute('return window.seen.map((m) => m.type)'));
    return types.join() === 'onFootnoteChange,onContentChange,onFootnoteChange';
  }, 5000, 'footnotes after the new rendering');
  await button.click();
  assert.doesNotMatch(await button.getAttribute('class'), /\bactive\b/);
  await waitFor(async () => (await previewMessages(driver, 'onContentChange')).length === 2, 5000, 'plain rendering');
});

test('the theme button opens the list and pressing it again leaves it open; choosing keeps it open', async () => {
  await click('gzhThemeButton');
  assert.equal(await isShown(driver, 'themeOverlay'), true);
  // The open list lies over the button; a second press still leaves it open.
  await driver.executeScript('document.getElementById("gzhThemeButton").click()');
  assert.equal(await isShown(driver, 'themeOverlay'), true);
  await click('purple');
  assert.equal(await isShown(driver, 'themeOverlay'), true);
  const marked = await driver.executeScript(
    'return [...document.querySelectorAll("#gzhThemeSelector li.selected")].map((li) => li.id)');
  assert.deepEqual(marked, ['purple']);
  await waitFor(async () => (await driver.executeScript('return localStorage.getItem("gzhTheme")')) === 'purple',
    5000, 'purple stored');
});

test('the more button toggles its menu and closes the theme list; the title toggles the main menu', async () => {
  await click('more-button');
  assert.equal(await isShown(driver, 'dropdown'), true);
  assert.equal(await isShown(driver, 'themeOverlay'), false);
  await click('titlebar-title');
  assert.equal(await isShown(driver, 'mainMenu'), true);
  assert.equal(await isShown(driver, 'dropdown'), true);
  await click('more-button');
  assert.equal(await isShown(driver, 'dropdown'), false);
  await click('titlebar-title');
  assert.equal(await isShown(driver, 'mainMenu'), false);
});

test('a click on the spacer closes the menus but not the theme list', async () => {
  await openListAndMenus();
  await click('titlebar-spacer');
  assert.equal(await isShown(driver, 'dropdown'), false);
  assert.equal(await isShown(driver, 'mainMenu'), false);
  assert.equal(await isShown(driver, 'themeOverlay'), true);
});

for (const [frameId, selector] of [['leftFrame', '.CodeMirror'], ['rightFrame', 'body']]) {
  test(`a click in ${frameId} closes the theme list and both menus`, async () => {
    await openListAndMenus();
    await clickInFrame(driver, frameId, selector);
    await waitFor(async () => !(await isShown(driver, 'themeOverlay')), 5000, 'the list to close');
    assert.equal(await isShown(driver, 'dropdown'), false);
    assert.equal(await isShown(driver, 'mainMenu'), false);
  });
}

test('a platform change closes the theme list and the menus', async () => {
  await openListAndMenus();
  await click('zhihu-button');
  for (const id of ['themeOverlay', 'dropdown', 'mainMenu']) assert.equal(await isShown(driver, id), false, id);
  await click('gzh-button');
});

test('"打开文件..." leaves its menu open; cancelling the dialog changes nothing', async () => {
  app.setDialogs([{ cancel: true }]);
  const before = await frame(driver, 'leftFrame').execute('return editor.getValue()');
  await click('more-button');
  await click('moreOpenFileLink');
  assert.equal(await isShown(driver, 'dropdown'), true);
  await driver.executeScript('return 0');
  assert.equal(await frame(driver, 'leftFrame').execute('return editor.getValue()'), before);
  assert.deepEqual(app.messages(), []);
  await click('more-button');
});

test('the settings modal: opened from the menu, which closes; Escape and backdrop rules', async () => {
  await click('more-button');
  await click('titlebar-title');
  await click('settingsLink');
  await waitFor(() => driver.executeScript(
    'return document.getElementById("modal-settings").classList.contains("is-open")'), 5000, 'the modal');
  assert.equal(await isShown(driver, 'dropdown'), false);
  assert.equal(await isShown(driver, 'mainMenu'), false);
  // The focus goes to the settings frame.
  assert.equal(await driver.executeScript('return document.activeElement.id'), 'settingsFrame');
  const isOpen = () => driver.executeScript(
    'return document.getElementById("modal-settings").classList.contains("is-open")');

  // A click in the settings page does not close the theme list.
  await driver.executeScript('displayThemeOverlay()');
  await clickInFrame(driver, 'settingsFrame', 'html');
  await frame(driver, 'rightFrame').execute('return 0');
  assert.equal(await isShown(driver, 'themeOverlay'), true);
  await driver.executeScript('hideThemeOverlay()');

  // Escape inside the frame stays in the frame.
  await frame(driver, 'settingsFrame').within(() => driver.actions().sendKeys('\uE00C').perform());
  assert.equal(await isOpen(), true);

  // The dark backdrop does not close it.
  await driver.actions().move({ x: 5, y: 40 }).click().perform();
  assert.equal(await isOpen(), true);

  // Escape on the main page does.
  await driver.executeScript('document.getElementById("saveSettingsButton").focus()');
  await driver.actions().sendKeys('\uE00C').perform();
  await waitFor(async () => !(await isOpen()), 5000, 'the modal to close');
});

test('the close button of the settings modal closes it', async () => {
  await click('more-button');
  await click('settingsLink');
  const isOpen = () => driver.executeScript(
    'return document.getElementById("modal-settings").classList.contains("is-open")');
  await waitFor(isOpen, 5000, 'the modal');
  await waitForDialogSettled(driver, 'modal-settings');
  await driver.findElement({ css: '#modal-settings [data-micromodal-close]' }).click();
  await waitFor(async () => !(await isOpen()), 5000, 'the modal to close');
});

test('the editor\'s "juejin" colours: addresses #9c3a99, first-level items #0050a0, second-level items plain', async () => {
  const colours = await frame(driver, 'leftFrame').execute(`
    editor.setValue('[a link](https://example.com/a) ![an image](pic.png)\\n\\n- first\\n    - second\\n');
    const colour = (selector) => {
      const element = document.querySelector(selector);
      return element ? getComputedStyle(element).color : 'no ' + selector;
    };
    const second = [...document.querySelectorAll('.cm-variable-3')].find((e) => e.textContent.includes('second'));
    return {
      addresses: [...document.querySelectorAll('.cm-url')].map((e) => getComputedStyle(e).color),
      first: colour('.cm-variable-2'),
      second: second ? getComputedStyle(second).color : 'no second-level item',
      plain: colour('.CodeMirror'),
    };`);
  assert.deepEqual(colours.addresses, ['rgb(156, 58, 153)', 'rgb(156, 58, 153)']);
  assert.equal(colours.first, 'rgb(0, 80, 160)');
  assert.equal(colours.second, colours.plain);
});
