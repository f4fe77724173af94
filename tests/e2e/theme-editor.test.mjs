// The theme editor's two frames in the real program: the CSS editor's keys and
// history, the live sample, the help bubble, and imported style sheets that look on
// the sample as they looked on their own markup.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Key } from 'selenium-webdriver';
import { launch, frame, waitFor } from '../support/program.mjs';
import { clickInFrame, isShown, waitForArticle } from '../support/workbench.mjs';
import {
  storedRows, editorContent, markThemeLayer, waitForNewThemeLayer, openEditorFromList, waitForFreshEditor,
  clickFooterButton, waitForClosedEditor,
} from '../support/theme-store.mjs';

const fixtures = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../themes/fixtures/import');

let app;
let driver;

const sample = () => frame(driver, 'cssRightFrame');

before(async () => {
  // A highlight style other than github, which the sample must not follow.
  app = await launch();
  driver = app.driver;
  await waitForArticle(driver);
  await driver.executeScript(`localStorage.setItem('codeblockSettings', JSON.stringify(
    { isMacStyle: false, hightlightTheme: 'monokai', fontSize: '12px', fontFamily: null }))`);
  await driver.executeScript('codeblockSettings = getCodeblockSettings()');
  const text = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    fetch('themes/gzh_default.css').then((r) => r.text()).then(done);`);
  await openEditorFromList(driver, 'create-theme', text);
});

after(() => app?.quit());

function editorCall(script, ...args) {
  return frame(driver, 'cssLeftFrame').execute(script, ...args);
}

async function pressKeys(keys, { control = false } = {}) {
  await frame(driver, 'cssLeftFrame').within(async () => {
    await driver.executeScript('editor.focus()');
    const actions = driver.actions();
    if (control) actions.keyDown(Key.CONTROL);
    actions.sendKeys(keys);
    if (control) actions.keyUp(Key.CONTROL);
    await actions.perform();
  });
}

function sampleStyle(selector, pseudo, property) {
  return sample().execute(
    'return getComputedStyle(document.querySelector(arguments[0]), arguments[1]).getPropertyValue(arguments[2])',
    selector, pseudo, property);
}

test('the sample article follows the preview\'s markup', async () => {
  const shape = await sample().execute(`
    const article = document.getElementById('tavrin');
    return {
      title: document.title,
      className: article.className,
      headings: [...article.querySelectorAll('h1 > span, h2 > span, h3 > span, h4 > span, h5 > span, h6 > span')]
        .map((span) => span.textContent),
      marks: [...article.querySelectorAll('sup.footnote')].map((sup) => sup.textContent),
      rows: [...article.querySelectorAll('#footnotes > p > span.footnote-num')].map((span) => span.textContent),
      texts: article.querySelectorAll('#footnotes .footnote-txt > i').length,
      highlighted: [...new Set([...article.querySelectorAll('pre > code.hljs.language-python span')]
        .map((span) => span.className))].sort(),
      cells: [...article.querySelectorAll('tbody td')].map((cell) => cell.textContent).join(' '),
      image: article.querySelector('img').alt,
      layers: [...document.head.querySelectorAll('link, style#theme')].map((e) => e.id || e.getAttribute('href')),
    };`);
  assert.deepEqual(shape, {
    title: 'Tavrin',
    className: 'preview',
    headings: ['一级标题', '二级标题', '三级标题', '四级标题', '五级标题', '六级标题'],
    marks: ['[1]', '[2]', '[3]'],
    rows: ['[1]', '[2]', '[3]'],
    texts: 3,
    highlighted: ['hljs-built_in', 'hljs-comment', 'hljs-keyword', 'hljs-number'],
    cells: '行1列1 行1列2 行1列3 行2列1 行2列2 行2列3 行3列1 行3列2 行3列3',
    image: 'example image',
    layers: ['style.css', 'vendor/highlight/styles/github.min.css', 'theme'],
  });
  await waitFor(() => sample().execute(`
    return Boolean(document.querySelector('span.inline-equation > mjx-container > svg')) &&
      Boolean(document.querySelector('section.block-equation > mjx-container > svg'));`), 20000, 'typeset formulas');
  // github's keyword colour, although the user chose monokai.
  assert.equal(await sampleStyle('.hljs-keyword', null, 'color'), 'rgb(215, 58, 73)');
});

test('Tab types four spaces and Ctrl-I indents the line by the CSS rules', async () => {
  await editorCall('setContent("#tavrin p {\\ncolor: red;\\n}"); editor.setCursor({ line: 1, ch: 0 })');
  await pressKeys(Key.TAB);
  assert.equal(await editorContent(driver), '#tavrin p {\n    color: red;\n}');
  await editorCall('editor.replaceRange("", { line: 1, ch: 0 }, { line: 1, ch: 4 }); editor.setCursor({ line: 1, ch: 0 })');
  assert.equal(await editorContent(driver), '#tavrin p {\ncolor: red;\n}');
  await pressKeys('i', { control: true });
  assert.equal(await editorContent(driver), '#tavrin p {\n    color: red;\n}');
});

test('undo right after the editor opens changes nothing', async () => {
  const rows = await storedRows(driver);
  assert.equal(rows.length, 0);
  const text = await editorContent(driver);
  await editorCall('setContent(arguments[0])', text);
  await pressKeys('z', { control: true });
  assert.equal(await editorContent(driver), text);
  assert.equal(await editorCall('return editor.historySize().undo'), 0);
});

test('a colour typed into a rule restyles the sample at the next keystroke', async () => {
  await editorCall(`setContent("#tavrin h2 span { color: #00f }\\n");
    editor.setCursor({ line: 0, ch: getContent().indexOf(' }') })`);
  await waitFor(async () => (await sampleStyle('#tavrin h2 span', null, 'color')) === 'rgb(0, 0, 255)', 5000,
    'the blue heading');
  // Typing "a" makes the colour #00fa, a valid four-digit colour, at once.
  await pressKeys('a');
  await waitFor(async () => /^rgba\(0, 0, 255, 0\.6/.test(await sampleStyle('#tavrin h2 span', null, 'color')), 5000,
    'the colour after one keystroke');
  assert.equal(await driver.executeScript('return customThemeDraft'), '#tavrin h2 span { color: #00fa }\n');
});

test('custom properties show the same colours in the sample as in the article preview', async () => {
  const css = ':root {\n    --accent: rgb(10, 20, 30);\n    --quote: rgb(240, 230, 220);\n}\n' +
    '#tavrin h2 { color: var(--accent); }\n#tavrin blockquote { background-color: var(--quote); }\n';
  await editorCall('setContent(arguments[0])', css);
  await waitFor(async () => (await sampleStyle('#tavrin h2', null, 'color')) === 'rgb(10, 20, 30)', 5000,
    'the sample with the custom properties');
  await clickFooterButton(driver, '保存');
  await waitForClosedEditor(driver);
  const [row] = await storedRows(driver);
  await markThemeLayer(driver, 'rightFrame');
  await driver.findElement({ id: 'gzhThemeButton' }).click();
  await driver.findElement({ id: `customTheme${row.id}` }).click();
  await driver.executeScript('hideThemeOverlay()');
  await waitForNewThemeLayer(driver, 'rightFrame', 'the custom theme in the preview');
  const previewStyle = (selector, property) => frame(driver, 'rightFrame').execute(
    'return getComputedStyle(document.querySelector(arguments[0])).getPropertyValue(arguments[1])', selector, property);
  assert.equal(await previewStyle('#tavrin h2', 'color'), await sampleStyle('#tavrin h2', null, 'color'));
  assert.equal(await previewStyle('#tavrin blockquote', 'background-color'),
    await sampleStyle('#tavrin blockquote', null, 'background-color'));
  assert.equal(await previewStyle('#tavrin blockquote', 'background-color'), 'rgb(240, 230, 220)');
});

test('clicks in either frame close the theme list', async () => {
  const [row] = await storedRows(driver);
  await openEditorFromList(driver, `customTheme${row.id}`, row.content);
  for (const id of ['cssLeftFrame', 'cssRightFrame']) {
    await driver.executeScript('displayThemeOverlay()');
    await clickInFrame(driver, id, 'p, .CodeMirror');
    await waitFor(async () => !(await isShown(driver, 'themeOverlay')), 5000, `the list closed by ${id}`);
  }
});

test('the help bubble stays while the pointer moves into it and leads to the project\'s pages', async () => {
  const bubbleShown = () => isShown(driver, 'bubbleBox');
  const help = await driver.findElement({ id: 'helpButton' });
  const bubble = await driver.findElement({ id: 'bubbleBox' });
  assert.equal(await bubbleShown(), false);
  await driver.actions().move({ origin: help }).perform();
  assert.equal(await bubbleShown(), true);
  await driver.actions().move({ origin: bubble }).perform();
  // Longer than the 200 ms the bubble waits before it hides.
  await new Promise((resolve) => setTimeout(resolve, 400));
  assert.equal(await bubbleShown(), true);
  const link = await driver.findElement({ linkText: '使用教程' });
  await link.click();
  await waitFor(() => app.launches().length > 0, 5000, 'the link handed to the browser');
  assert.match(app.launches()[0].uri, /^https:\/\/github\.com\/korvix\/tavrin\//);
  await driver.actions().move({ origin: help }).perform();
  await driver.actions().move({ x: 5, y: 5 }).perform();
  await waitFor(async () => !(await bubbleShown()), 5000, 'the bubble to hide after leaving the icon');
  await driver.actions().move({ origin: help }).perform();
  await driver.actions().move({ origin: bubble }).perform();
  await driver.actions().move({ x: 5, y: 5 }).perform();
  assert.equal(await bubbleShown(), false);
});

// Each imported sheet on its own markup, and the converted sheet on the sample: the
// look of headings, paragraphs and quotes carries over.
// [original element, its pseudo-element, sample element, its pseudo-element, properties]
const border = (side) => [`border-${side}-width`, `border-${side}-style`, `border-${side}-color`];
const looks = {
  'whole-page': {
    markup: '<div id="write"><h1>一级标题</h1><h2>二级标题</h2><h3>三级标题</h3><p>这是第一个段落。</p>' +
      '<blockquote><p>Simplicity is the soul of efficiency.</p></blockquote></div>',
    checks: [
      ['#write h1', null, '#tavrin h1', null, ['color', 'font-size', 'font-weight', 'text-align', ...border('bottom')]],
      ['#write h2', null, '#tavrin h2', null, ['color', 'font-size', 'font-weight', ...border('left'), 'padding-left']],
      ['#write h2', '::before', '#tavrin h2', '::before', ['content', 'color']],
      ['#write h3', null, '#tavrin h3', null, ['color', 'font-size']],
      ['#write p', null, '#tavrin p', null, ['color', 'font-size', 'font-family', 'text-align']],
      ['#write blockquote', null, '#tavrin blockquote', null,
        ['color', 'background-color', ...border('left'), 'padding-left']],
    ],
  },
  'wechat-editor': {
    markup: '<section id="nice">' +
      ['一级标题', '二级标题', '三级标题'].map((text, index) => `<h${index + 1}><span class="prefix"></span>` +
        `<span class="content">${text}</span><span class="suffix"></span></h${index + 1}>`).join('') +
      '<p>这是第一个段落。</p><blockquote><p>Simplicity is the soul of efficiency.</p></blockquote></section>',
    checks: [
      ['#nice h1', null, '#tavrin h1', null, ['text-align']],
      ['#nice h1 .content', null, '#tavrin h1 span', null,
        ['font-size', 'font-weight', 'color', ...border('bottom'), 'padding-bottom']],
      ['#nice h1 .prefix', null, '#tavrin h1', '::before', ['display']],
      ['#nice h2', null, '#tavrin h2', null, ['text-align', ...border('bottom')]],
      ['#nice h2 .prefix', null, '#tavrin h2', '::before',
        ['display', 'width', 'height', 'background-color', 'margin-right', 'vertical-align']],
      ['#nice h2 .content', null, '#tavrin h2 span', null, ['font-size', 'font-weight', 'color']],
      ['#nice h2 .suffix', null, '#tavrin h2', '::after', ['display', 'width', 'height', 'background-color']],
      ['#nice h3 .content', null, '#tavrin h3 span', null, ['font-size', 'color', ...border('left'), 'padding-left']],
      ['#nice p', null, '#tavrin p', null, ['color', 'font-size', 'letter-spacing', 'margin-top']],
      ['#nice blockquote', null, '#tavrin blockquote', null,
        ['color', 'background-color', ...border('left'), 'padding-left']],
      ['#nice blockquote p', null, '#tavrin blockquote p', null, ['color']],
      ['#nice blockquote', '::before', '#tavrin blockquote', '::before', ['content', 'color']],
    ],
  },
};

// The original sheet on its own markup, in a blank frame of the main page.
function originalLook(css, markup, checks) {
  return driver.executeScript(`
    const [css, markup, checks] = arguments;
    const holder = document.createElement('iframe');
    holder.style.cssText = 'position: fixed; left: 0; top: 0; width: 500px; height: 580px; visibility: hidden';
    document.body.append(holder);
    const doc = holder.contentDocument;
    const style = doc.createElement('style');
    style.textContent = css;
    doc.head.append(style);
    doc.body.innerHTML = markup;
    const look = checks.map(([selector, pseudo, , , properties]) => {
      const computed = holder.contentWindow.getComputedStyle(doc.querySelector(selector), pseudo);
      return properties.map((property) => computed.getPropertyValue(property));
    });
    holder.remove();
    return look;`, css, markup, checks);
}

function sampleLook(checks) {
  return sample().execute(`
    return arguments[0].map(([, , selector, pseudo, properties]) => {
      const computed = getComputedStyle(document.querySelector(selector), pseudo);
      return properties.map((property) => computed.getPropertyValue(property));
    });`, checks);
}

for (const [name, { markup, checks }] of Object.entries(looks)) {
  test(`the ${name} theme looks on the sample as on its own markup`, async () => {
    const file = path.join(fixtures, `${name}.css`);
    const expected = fs.readFileSync(path.join(fixtures, `${name}.out.css`), 'utf8');
    app.setDialogs([{ path: file }]);
    await clickFooterButton(driver, '导入');
    await waitForFreshEditor(driver, expected);
    const original = await originalLook(fs.readFileSync(file, 'utf8'), markup, checks);
    const imported = await sampleLook(checks);
    checks.forEach(([selector, pseudo, , , properties], index) => {
      const lines = properties.map((property, i) => `${property}: ${original[index][i]}`);
      const got = properties.map((property, i) => `${property}: ${imported[index][i]}`);
      assert.deepEqual(got, lines, `${selector}${pseudo ?? ''}`);
    });
  });
}
