// The program under a dark desktop preference (GTK's dark theme, which WebKit passes on
// as prefers-color-scheme) and under the light one: each page's surfaces dark or light,
// every text read there at least 4.5:1 against what it stands on (3:1 for large text),
// the editors in their dark theme, and the article preview keeping its own light page.

import test from 'node:test';
import assert from 'node:assert/strict';
import { launch, frame, waitFor } from '../support/program.mjs';
import { waitForArticle } from '../support/workbench.mjs';
import { contrastRatio, luminance, parseColour } from '../../web/core/colour.js';

// The text colour of the first match of each selector and the colour of the surface it
// stands on (the nearest ancestor with a background, translucent ones laid over it).
const readColours = `
  const parse = (text) => {
    const m = /rgba?\\(([^)]*)\\)/.exec(text);
    if (!m) return null;
    const [r, g, b, a = 1] = m[1].split(',').map(Number);
    return { r, g, b, a };
  };
  const over = (top, bottom) => ({
    r: top.r * top.a + bottom.r * (1 - top.a), g: top.g * top.a + bottom.g * (1 - top.a),
    b: top.b * top.a + bottom.b * (1 - top.a), a: 1,
  });
  return arguments[0].map((selector) => {
    const element = document.querySelector(selector);
    if (!element) return { selector, missing: true };
    const layers = [];
    for (let node = element; node; node = node.parentElement) {
      const background = parse(getComputedStyle(node).backgroundColor);
      if (background && background.a > 0) {
        layers.push(background);
        if (background.a >= 1) break;
      }
    }
    let surface = null;
    for (const layer of layers.reverse()) surface = surface ? over(layer, surface) : layer;
    const style = getComputedStyle(element);
    const large = parseFloat(style.fontSize) >= 24 || (parseFloat(style.fontSize) >= 18.6 && Number(style.fontWeight) >= 700);
    return { selector, color: parse(style.color), surface, large };
  });`;

function check(found, mode) {
  for (const entry of found) {
    assert.ok(!entry.missing, `${entry.selector} is on the page`);
    assert.ok(entry.surface, `${entry.selector} stands on a painted surface`);
    const surfaceLight = luminance(entry.surface) > 0.4;
    assert.equal(surfaceLight, mode === 'light', `${entry.selector}: surface ${JSON.stringify(entry.surface)} in ${mode}`);
    const ratio = contrastRatio(entry.color, entry.surface);
    assert.ok(ratio >= (entry.large ? 3 : 4.5), `${entry.selector}: ${ratio.toFixed(2)}:1 in ${mode}`);
  }
}

const mainSelectors = ['.titlebar-title', '#gzhThemeButton', '#articleStyleButton', '#darkPreviewButton',
  '#gzhThemeSelector li:not(.selected) span:first-child', '#gzhThemeSelector li:not(.selected) span:last-child', '#dropdown .dropdown-link',
  '#articleStylePanel h3', '#articleStylePanel .style-panel-label'];

for (const mode of ['dark', 'light']) {
  test(`${mode} desktop: the workbench, editor, settings and panels`, async (t) => {
    const app = await launch({ env: mode === 'dark' ? { GTK_THEME: 'Adwaita:dark' } : {} });
    t.after(() => app.quit());
    const { driver } = app;
    await waitForArticle(driver);
    assert.equal(await driver.executeScript('return matchMedia("(prefers-color-scheme: dark)").matches'), mode === 'dark');

    // Open what is usually closed, so that its texts are drawn.
    await driver.executeScript(`
      document.getElementById('themeOverlay').style.display = 'block';
      document.getElementById('dropdown').style.display = 'block';
      document.getElementById('articleStylePanel').hidden = false;`);
    await waitFor(() => driver.executeScript('return document.querySelectorAll("#gzhThemeSelector li").length > 0'), 10000, 'the theme list');
    check(await driver.executeScript(readColours, mainSelectors), mode);

    // The editor: its theme, its text and headings.
    const editorTheme = await frame(driver, 'leftFrame').execute('return editor.getOption("theme")');
    assert.equal(editorTheme, mode === 'dark' ? 'tavrin-dark' : 'juejin');
    check(await frame(driver, 'leftFrame').execute(readColours, ['.CodeMirror-line', '.cm-header', '.cm-strong']), mode);

    // The find panel.
    const findPanelShown = () => frame(driver, 'leftFrame').execute('return Boolean(document.querySelector(".find-panel"))');
    // Pressed again while the panel is not there: a busy machine may lose the first press.
    await waitFor(async () => {
      if (await findPanelShown()) return true;
      await frame(driver, 'leftFrame').within(async () => {
        await driver.executeScript('editor.focus()');
        await driver.actions().keyDown('\uE009').sendKeys('f').keyUp('\uE009').perform();
      });
      await new Promise((resolve) => setTimeout(resolve, 1000));
      return findPanelShown();
    }, 20000, 'the find panel');
    check(await frame(driver, 'leftFrame').execute(readColours, ['.find-panel input[type="text"]', '.find-panel button']), mode);

    // The settings page in its modal.
    await driver.executeScript('openSettings()');
    await waitFor(() => driver.executeScript('return document.getElementById("modal-settings").classList.contains("is-open")'), 5000, 'the settings');
    check(await driver.executeScript(readColours, ['#modal-settings .modal__btn:not(.modal__btn-primary)']), mode);
    check(await frame(driver, 'settingsFrame').execute(readColours, ['.tree-toggle', '.menu-item']), mode);
    await driver.executeScript('MicroModal.close("modal-settings")');

    // The article preview keeps its theme's light page in either mode.
    const previewPage = await frame(driver, 'rightFrame').execute('return getComputedStyle(document.documentElement).backgroundColor');
    assert.equal(previewPage, 'rgb(255, 255, 255)');
  });
}

