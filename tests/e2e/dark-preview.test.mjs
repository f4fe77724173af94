// The WeChat dark-mode preview in the real program: the toggle converts what the preview
// shows as WeChat's reader converts the WeChat copy, leaves the copy itself, images and
// formulas alone, and goes away again.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { launch, frame, waitFor } from '../support/program.mjs';
import { markThemeLayer, waitForArticle, waitForNewThemeLayer, wechatCopy } from '../support/workbench.mjs';
import { convertDarkTree, darkTextColours } from '../../web/core/wechat-darkmode.js';
import { parseColour, rgbText } from '../../web/core/colour.js';

const app = await launch();
after(() => app.quit());
before(() => waitForArticle(app.driver));

const preview = (driver) => frame(driver, 'rightFrame');

async function chooseTheme(driver, id) {
  await markThemeLayer(driver);
  await driver.executeAsyncScript('changeTheme(arguments[0]).then(() => arguments[1]())', id);
  await waitForNewThemeLayer(driver, id);
}

// The chain of copy elements from the root to the first match of `selector`, each with its
// inline declarations, as records of the conversion (one child each).
function copyChain(driver, html, selector) {
  return preview(driver).execute(`
    const doc = new DOMParser().parseFromString(arguments[0], 'text/html');
    const target = doc.querySelector(arguments[1]);
    if (!target) return null;
    const chain = [];
    for (let element = target; element && element !== doc.body; element = element.parentElement) {
      const declarations = [];
      for (let i = 0; i < element.style.length; i++) declarations.push([element.style[i], element.style.getPropertyValue(element.style[i])]);
      const text = [...element.childNodes].some((node) => node.nodeType === 3 && node.data.trim() !== '');
      chain.unshift({ tag: element.localName, declarations, attributes: {}, text: element === target ? true : text });
    }
    return chain;`, html, selector);
}

function expectedText(chain) {
  const records = chain.map((record) => ({ ...record, children: [] }));
  records.forEach((record, i) => { if (i > 0) records[i - 1].children.push(record); });
  const target = records[records.length - 1];
  const entry = darkTextColours(records[0], convertDarkTree(records[0])).find((found) => found.node === target);
  return entry.text;
}

function shownColour(driver, selector) {
  return preview(driver).execute(
    'const e = document.querySelector(arguments[0]); return e ? getComputedStyle(e).color : null', selector);
}

const near = (a, b) => ['r', 'g', 'b'].every((key) => Math.abs(a[key] - b[key]) <= 1);

async function toggle(driver, on) {
  await driver.findElement({ id: 'darkPreviewButton' }).click();
  assert.equal(await driver.findElement({ id: 'darkPreviewButton' }).getAttribute('aria-pressed'), String(on));
  await waitFor(() => preview(driver).execute('return window.darkPreviewOn === arguments[0]', on), 5000, 'the preview to follow');
  // The layer is written at the next frame.
  await waitFor(() => preview(driver).execute(
    'return Boolean(document.getElementById("darkmode")) === arguments[0]', on), 5000, 'the dark layer');
}

const selectors = ['#tavrin > p', '#tavrin h2 span', '#tavrin blockquote p', '#tavrin th', '#tavrin td', '#tavrin li section, #tavrin li'];

for (const theme of ['gzh_default', 'orangeheart', 'pie', 'phycat']) {
  test(`${theme}: the toggle shows the copy's dark-mode colours and leaves the copy light`, async () => {
    const driver = app.driver;
    await chooseTheme(driver, theme);
    const button = driver.findElement({ id: 'darkPreviewButton' });
    assert.equal(await button.getAttribute('title'), '微信深色模式预览');
    const copy = await wechatCopy(driver);
    const lightColours = [];
    for (const selector of selectors) lightColours.push(await shownColour(driver, selector));
    await toggle(driver, true);
    assert.equal(await preview(driver).execute('return getComputedStyle(document.body).backgroundColor'), 'rgb(25, 25, 25)');
    for (const selector of selectors) {
      const chain = await copyChain(driver, copy, selector);
      if (!chain) continue;
      const expected = expectedText(chain);
      const shown = parseColour(await shownColour(driver, selector));
      assert.ok(near(shown, expected), `${theme} ${selector}: shows ${rgbText(shown)}, WeChat ${rgbText(expected)}`);
    }
    // Pictures and formulas keep their look: no rule is for a part of a drawing or formula.
    const untouched = await preview(driver).execute(`
      const layer = document.getElementById('darkmode').textContent;
      const image = document.querySelector('#tavrin img');
      return { svg: /(^|[\s>])(svg|mjx-[\w-]+)(:[^\s{]*)?\s*\{/m.test(layer), filter: image ? getComputedStyle(image).filter : 'none' };`);
    assert.deepEqual(untouched, { svg: false, filter: 'none' });
    // The copy the long-image export parks in the page keeps the light colours.
    const parked = await preview(driver).execute(`
      const copy = document.getElementById('tavrin').cloneNode(true);
      copy.classList.add('invisible');
      document.body.appendChild(copy);
      const colour = getComputedStyle(copy.querySelector(':scope > p')).color;
      copy.remove();
      return colour;`);
    assert.equal(parked, lightColours[0]);
    assert.equal(await wechatCopy(driver), copy);
    await toggle(driver, false);
    for (const [i, selector] of selectors.entries()) assert.equal(await shownColour(driver, selector), lightColours[i], selector);
  });
}

test('a block typed with the toggle on shows converted, and the toggle goes with another platform', async () => {
  const driver = app.driver;
  await chooseTheme(driver, 'gzh_default');
  await toggle(driver, true);
  await frame(driver, 'leftFrame').execute('editor.setValue(editor.getValue() + "\\n\\n> 新的引用\\n")');
  await waitFor(() => preview(driver).execute(`
    const quotes = document.querySelectorAll('#tavrin > blockquote');
    const last = quotes[quotes.length - 1];
    return Boolean(last && last.textContent.includes('新的引用'));`), 10000, 'the new quote');
  const copy = await wechatCopy(driver);
  const chain = await copyChain(driver, copy, '#tavrin > blockquote:last-of-type p');
  const shown = parseColour(await shownColour(driver, '#tavrin > blockquote:last-of-type p'));
  assert.ok(near(shown, expectedText(chain)), rgbText(shown));
  await driver.executeAsyncScript('changePlatform("zhihu").then(() => arguments[0]())');
  assert.equal(await driver.executeScript('return getComputedStyle(document.getElementById("darkPreviewButton")).display'), 'none');
  await waitFor(() => preview(driver).execute('return !document.getElementById("darkmode")'), 5000, 'the dark layer gone');
  await driver.executeAsyncScript('changePlatform("gzh").then(() => arguments[0]())');
  await waitFor(() => preview(driver).execute('return Boolean(document.getElementById("darkmode"))'), 5000, 'the dark layer back');
  await toggle(driver, false);
});

test('the pre-flight check names a text that dark mode leaves too faint, once per pair of colours', async () => {
  const driver = app.driver;
  await chooseTheme(driver, 'gzh_default');
  const text = '# 标题\n\n<p style="background-color:#0069c2;color:#cccccc">浅色文字在蓝底上</p>\n\n<p style="background-color:#0069c2;color:#cccccc">又一段</p>\n\n正文\n';
  await frame(driver, 'leftFrame').execute('setContent(arguments[0])', text);
  const result = await waitFor(() => driver.executeScript(
    'return preflightResult && preflightResult.markdown === arguments[0] ? preflightResult : null', text),
  30000, 'the pre-flight check of the article');
  const faint = result.findings.filter((finding) => finding.kind === 'dark-contrast');
  assert.equal(faint.length, 1, JSON.stringify(result.findings));
  assert.match(faint[0].message, /^深色模式下对比度不足：“浅色文字在蓝底上”/);
  assert.equal(faint[0].line, 2);
});
