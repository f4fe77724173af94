// The article style panel in the real program: the main colour put on every built-in
// WeChat theme (as the WeChat copy carries it), "恢复主题默认" giving back the copy byte for
// byte, the body size keeping the headings' proportions, and the choice kept across a restart.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { launch, frame, waitFor } from '../support/program.mjs';
import { markThemeLayer, waitForArticle, waitForNewThemeLayer, wechatCopy } from '../support/workbench.mjs';
import { builtinThemes } from '../../web/utils.js';
import { colourPattern, colourOfMatch, rgbToHsl } from '../../web/core/colour.js';
import { neutralChroma, recolour, themeAccent } from '../../web/render/article-style.js';
import fs from 'node:fs';
import path from 'node:path';
import { webDir } from '../support/page-modules.mjs';

const chosen = { r: 216, g: 27, b: 96, a: 1 };
const chosenHue = rgbToHsl(chosen).h;

const app = await launch();
after(() => app.quit());
before(() => waitForArticle(app.driver));

const preview = (driver) => frame(driver, 'rightFrame');

// Runs `action` (which sends the preview a new theme) and waits for the theme to arrive.
async function themeChange(driver, what, action) {
  await markThemeLayer(driver);
  await action();
  await waitForNewThemeLayer(driver, what);
}

function setStyle(driver, style) {
  return themeChange(driver, JSON.stringify(style), () => driver.executeAsyncScript(`
    localStorage.setItem('articleStyle', JSON.stringify(arguments[0]));
    onUpdate().then(() => arguments[1]());`, style));
}

function chooseTheme(driver, id) {
  return themeChange(driver, id, () => driver.executeAsyncScript('changeTheme(arguments[0]).then(() => arguments[1]())', id));
}

async function openPanel(driver) {
  if (await driver.executeScript('return document.getElementById("articleStylePanel").hidden')) {
    await driver.findElement({ id: 'articleStyleButton' }).click();
  }
}

// Every colour-bearing attribute of the copy, element by element: [where, text, whether
// the code highlighting coloured it].
function colourCells(driver, html) {
  return preview(driver).execute(`
    const doc = new DOMParser().parseFromString(arguments[0], 'text/html');
    const cells = [];
    doc.body.querySelectorAll('*').forEach((element, index) => {
      for (const name of ['style', 'fill', 'stroke']) {
        if (!element.hasAttribute(name)) continue;
        const highlight = Boolean(element.closest('[class*="hljs-"]'));
        cells.push([index + ' ' + element.localName + ' ' + name, element.getAttribute(name), highlight]);
      }
    });
    return cells;`, html);
}

function coloursIn(text) {
  return [...text.matchAll(colourPattern)].map(colourOfMatch).filter(Boolean);
}

const chroma = ({ r, g, b }) => Math.max(r, g, b) - Math.min(r, g, b);
const same = (x, y) => ['r', 'g', 'b'].every((k) => Math.abs(x[k] - y[k]) < 0.6) && Math.abs(x.a - y.a) < 0.01;
const hueGap = (x, y) => {
  const d = Math.abs(x - y) % 360;
  return d > 180 ? 360 - d : d;
};

for (const { id } of builtinThemes) {
  test(`${id}: the main colour replaces the accent and its shades in the WeChat copy, and comes off again`, async () => {
    const driver = app.driver;
    await setStyle(driver, {});
    await chooseTheme(driver, id);
    const before = await wechatCopy(driver);
    const accent = themeAccent(fs.readFileSync(path.join(webDir, 'themes', `${id}.css`), 'utf8'));

    // Through the panel, as the writer does it.
    await themeChange(driver, `${id} in #d81b60`, async () => {
      await openPanel(driver);
      await driver.findElement({ css: '.style-swatch[data-colour="#d81b60"]' }).click();
    });
    const styled = await wechatCopy(driver);
    const [cellsBefore, cellsAfter] = [await colourCells(driver, before), await colourCells(driver, styled)];
    assert.equal(cellsAfter.length, cellsBefore.length);
    let accents = 0;
      cellsBefore.forEach(([where, text, highlight], index) => {
      assert.equal(cellsAfter[index][0], where);
      const [old, now] = [coloursIn(text), coloursIn(cellsAfter[index][1])];
      assert.equal(now.length, old.length, `${where}: ${text} → ${cellsAfter[index][1]}`);
      old.forEach((colour, k) => {
        const what = `${where}: ${JSON.stringify(colour)} → ${JSON.stringify(now[k])}`;
        if (same({ ...colour, a: 1 }, { ...accent, a: 1 })) {
          accents += 1;
          assert.ok(same(now[k], { ...chosen, a: colour.a }), what);
        } else if (highlight || chroma(colour) < neutralChroma || !recolour(colour, accent, chosen)) {
          assert.ok(same(now[k], colour), `unchanged ${what}`);
        } else {
          if (chroma(now[k]) >= 3) assert.ok(hueGap(rgbToHsl(now[k]).h, chosenHue) < 4, `moved to the hue ${what}`);
        }
      });
    });
    assert.ok(accents > 0, 'some property held the accent');
    // Where the copy names the accent, it now names the chosen colour.
    if (accents > 0) assert.match(styled, /rgb\(216, 27, 96\)|#d81b60/);

    await themeChange(driver, `${id} restored`, () => driver.findElement({ id: 'accentResetButton' }).click());
    assert.equal(await wechatCopy(driver), before);
  });
}

test('a body size of 17px reaches preview and copy, and the headings keep their proportion', async () => {
  const driver = app.driver;
  await setStyle(driver, {});
  await chooseTheme(driver, 'gzh_default');
  const sizes = () => preview(driver).execute(`
    const size = (selector) => parseFloat(getComputedStyle(document.querySelector(selector)).fontSize);
    return { body: size('#tavrin > p'), h1: size('#tavrin h1') || null, h2: size('#tavrin h2') };`);
  const plain = await sizes();
  await themeChange(driver, '17px', async () => {
    await openPanel(driver);
    await driver.executeScript(`
      const select = document.getElementById('articleFontSizeSelect');
      select.value = '17';
      select.dispatchEvent(new Event('change'));`);
  });
  const larger = await sizes();
  assert.equal(larger.body, 17);
  assert.ok(Math.abs(larger.h2 / larger.body - plain.h2 / plain.body) < 0.01, JSON.stringify({ plain, larger }));
  const copy = await wechatCopy(driver);
  const root = await preview(driver).execute(`
    const doc = new DOMParser().parseFromString(arguments[0], 'text/html');
    return doc.getElementById('tavrin').style.fontSize;`, copy);
  assert.equal(root, '17px');
  await setStyle(driver, {});
});

test('the article style is kept across a restart', async () => {
  let driver = app.driver;
  await setStyle(driver, {});
  await chooseTheme(driver, 'gzh_default');
  await themeChange(driver, 'indent and colour', async () => {
    await openPanel(driver);
    await driver.findElement({ css: '.style-swatch[data-colour="#d81b60"]' }).click();
  });
  await themeChange(driver, 'indent', () => driver.findElement({ id: 'articleIndentSwitch' }).click());
  await app.restart();
  driver = app.driver;
  await waitForArticle(driver);
  await waitFor(() => preview(driver).execute(`
    const layer = document.getElementById('theme');
    return Boolean(layer && layer.textContent.includes('text-indent:2em') && document.querySelector('#tavrin > p'));`),
  15000, 'the styled theme after the restart');
  const shown = await preview(driver).execute(`
    const paragraph = document.querySelector('#tavrin > p');
    return { indent: getComputedStyle(paragraph).textIndent, layer: document.getElementById('theme').textContent };`);
  assert.equal(shown.indent, '32px');
  assert.match(shown.layer, /#d81b60/);
  assert.equal(await driver.executeScript(
    'return document.querySelector(\'.style-swatch[data-colour="#d81b60"]\').getAttribute("aria-pressed")'), 'true');
  assert.equal(await driver.executeScript('return document.getElementById("articleIndentSwitch").checked'), true);
  await setStyle(driver, {});
});
