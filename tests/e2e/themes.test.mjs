// Each built-in theme on the sample article in the real program: the WeChat themes
// chosen from the theme list, the platform defaults by switching platform. Checks the
// decorations each theme is known by in the preview and in the WeChat copy, and keeps
// screenshots of the preview under /tmp/theme-shots/ for a person to look at.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launch, frame, waitFor } from '../support/program.mjs';
import { markThemeLayer, waitForArticle, waitForNewThemeLayer } from '../support/workbench.mjs';

const shotsDir = '/tmp/theme-shots';

const svgBackground = /url\("data:image\/svg\+xml;/;

// Per theme: computed styles in the preview ([selector, pseudo-element, property, value])
// and elements the WeChat copy must hold ([selector, text or null]).
const themes = [
  {
    id: 'gzh_default',
    styles: [
      ['#tavrin h2', null, 'text-align', 'center'],
      ['#tavrin blockquote', null, 'border-left-color', 'rgb(204, 204, 204)'],
      ['#tavrin tbody tr:nth-child(2)', null, 'background-color', 'rgb(248, 248, 248)'],
      ['#tavrin th', null, 'background-color', 'rgb(240, 240, 240)'],
    ],
    copy: [],
  },
  {
    id: 'orangeheart',
    styles: [
      ['#tavrin h2 span', null, 'background-color', 'rgb(239, 112, 96)'],
      ['#tavrin h2 span', null, 'color', 'rgb(255, 255, 255)'],
      ['#tavrin h2', '::after', 'border-bottom', '36px solid rgb(239, 235, 233)'],
      ['#tavrin blockquote', null, 'background-color', 'rgb(255, 249, 249)'],
      // No rule of its own for the horizontal rule: the engine's default inset line.
      ['#tavrin hr', null, 'border-top', '1px inset rgb(128, 128, 128)'],
    ],
    copy: [['#tavrin h2 > section:last-child', '']],
  },
  {
    id: 'rainbow',
    styles: [
      ['#tavrin blockquote', '::before', 'content', '"🌈"'],
      ['#tavrin h2', null, 'background-color', 'rgb(255, 232, 232)'],
      ['#tavrin table', null, 'border-top-color', 'rgb(255, 235, 211)'],
    ],
    copy: [['#tavrin blockquote > section:first-child', '🌈']],
  },
  {
    id: 'lapis',
    styles: [
      // The label is the heading itself, not its text span.
      ['#tavrin h2', null, 'background-color', 'rgb(72, 112, 172)'],
      ['#tavrin h2', null, 'color', 'rgb(255, 255, 255)'],
      ['#tavrin h2', null, 'display', 'inline-block'],
      ['#tavrin h2', null, 'padding', '1px 12.5px'],
      ['#tavrin h2 span', null, 'background-color', 'rgba(0, 0, 0, 0)'],
      ['#tavrin h2 span', null, 'padding', '0px'],
      ['#tavrin blockquote', null, 'background-color', 'rgb(246, 248, 250)'],
    ],
    copy: [],
  },
  {
    id: 'pie',
    styles: [
      ['#tavrin h1', '::after', 'border-bottom-style', 'dashed'],
      ['#tavrin h3', '::before', 'background-color', 'rgb(230, 81, 78)'],
      ['#tavrin h4', '::before', 'background-color', 'rgb(242, 127, 121)'],
      ['#tavrin blockquote', '::before', 'content', '"“"'],
      ['#tavrin h2', null, 'border-left-color', 'rgb(218, 40, 42)'],
    ],
    copy: [['#tavrin h1 > section:last-child', ''], ['#tavrin blockquote > section:first-child', '“']],
  },
  {
    id: 'maize',
    styles: [
      ['#tavrin h2', '::before', 'background-image', svgBackground],
      ['#tavrin blockquote', null, 'border-left-color', 'rgb(255, 177, 27)'],
      ['#tavrin p strong', null, 'color', 'rgb(228, 145, 35)'],
    ],
    copy: [['#tavrin h2 > section:first-child > svg', null]],
  },
  {
    id: 'purple',
    styles: [
      ['#tavrin h1', '::after', 'border-bottom-color', 'rgb(128, 100, 169)'],
      ['#tavrin h2', null, 'border-left-color', 'rgb(128, 100, 169)'],
    ],
    copy: [['#tavrin h1 > section:last-child', '']],
  },
  {
    id: 'phycat',
    styles: [
      ['#tavrin h2', null, 'background-image', /linear-gradient/],
      ['#tavrin h3', '::after', 'background-image', svgBackground],
      ['#tavrin h4', '::before', 'background-color', 'rgb(61, 184, 191)'],
      ['#tavrin h4', '::after', 'background-image', svgBackground],
      ['#tavrin blockquote', null, 'border-left-color', 'rgb(61, 184, 191)'],
    ],
    copy: [['#tavrin h3 > section:last-child > svg', null], ['#tavrin h4 > section:last-child > svg', null]],
  },
  {
    id: 'toutiao_default',
    platform: 'toutiao',
    styles: [
      ['#tavrin h2', '::before', 'background-image', svgBackground],
      ['#tavrin blockquote', null, 'color', 'rgb(153, 153, 153)'],
    ],
  },
  {
    id: 'zhihu_default',
    platform: 'zhihu',
    styles: [
      ['#tavrin blockquote', null, 'border-left-color', 'rgb(196, 199, 206)'],
      ['#tavrin h2', null, 'font-weight', '600'],
    ],
  },
  {
    id: 'juejin_default',
    platform: 'juejin',
    styles: [
      ['#tavrin h2', null, 'border-bottom-color', 'rgb(236, 236, 236)'],
      ['#tavrin blockquote', null, 'background-color', 'rgb(248, 248, 248)'],
    ],
  },
  {
    id: 'medium_default',
    platform: 'medium',
    styles: [
      ['#tavrin h1', null, 'font-size', '32px'],
      ['#tavrin blockquote', null, 'border-left-color', 'rgba(0, 0, 0, 0.84)'],
    ],
  },
];

const app = await launch();
after(() => app.quit());

const preview = (driver) => frame(driver, 'rightFrame');

// Records uncaught errors, rejections and console errors of the main page and the preview.
const recordErrors = `
  window.themeTestErrors = [];
  const note = (text) => window.themeTestErrors.push(text);
  window.addEventListener('error', (event) => note('error: ' + event.message));
  window.addEventListener('unhandledrejection', (event) => note('rejection: ' + String(event.reason)));
  const consoleError = console.error;
  console.error = (...args) => { note('console: ' + args.map(String).join(' ')); consoleError.apply(console, args); };`;

async function pageErrors(driver) {
  return [
    ...(await driver.executeScript('return window.themeTestErrors')),
    ...(await preview(driver).execute('return window.themeTestErrors')),
  ];
}

async function chooseTheme(driver, theme) {
  await markThemeLayer(driver);
  if (theme.platform) {
    await driver.executeAsyncScript('changePlatform(arguments[0]).then(() => arguments[1]())', theme.platform);
  } else {
    const platform = await driver.executeScript('return platform');
    if (platform !== 'gzh') {
      await driver.executeAsyncScript('changePlatform("gzh").then(() => arguments[0]())');
      await waitForNewThemeLayer(driver, 'the WeChat platform');
      await markThemeLayer(driver);
    }
    await driver.findElement({ id: 'gzhThemeButton' }).click();
    await driver.findElement({ id: theme.id }).click();
    // The list stays open until the user clicks elsewhere; close it off the preview.
    await driver.executeScript('hideThemeOverlay()');
  }
  await waitForNewThemeLayer(driver, theme.id);
}

function computedStyle(driver, [selector, pseudo, property]) {
  return preview(driver).execute(`
    const [selector, pseudo, property] = arguments;
    const element = document.querySelector(selector);
    return element ? getComputedStyle(element, pseudo).getPropertyValue(property) : 'no element ' + selector;`,
  selector, pseudo, property);
}

// A few computed values of the level-2 heading and the quote, to tell themes apart.
function lookSignature(driver) {
  return preview(driver).execute(`
    const look = (selector, pseudo) => {
      const style = getComputedStyle(document.querySelector(selector), pseudo);
      return ['color', 'font-size', 'background-color', 'background-image', 'border-left', 'border-bottom',
        'text-align', 'content'].map((property) => style.getPropertyValue(property)).join('|');
    };
    return [look('#tavrin h2'), look('#tavrin h2', '::before'), look('#tavrin h2', '::after'),
      look('#tavrin blockquote'), look('#tavrin blockquote', '::before')].join(' / ');`);
}

// Screenshots of the preview frame: the top of the article, then from the level-4
// heading on (links, quote, table, code). Screenshots are slow here, so two per theme.
async function screenshots(driver, name) {
  const frameElement = await driver.findElement({ id: 'rightFrame' });
  const positions = await preview(driver).execute(`
    const lower = document.querySelector('#tavrin h4');
    return [0, lower ? Math.max(0, lower.getBoundingClientRect().top + window.scrollY - 40) : window.innerHeight];`);
  const files = [];
  for (const [index, y] of positions.entries()) {
    await preview(driver).executeAsync(`
      const [y, done] = arguments;
      window.scrollTo(0, y);
      requestAnimationFrame(() => requestAnimationFrame(() => done()));`, y);
    const file = path.join(shotsDir, `${name}-${index + 1}.png`);
    // Another run may have cleared the folder meanwhile.
    fs.mkdirSync(shotsDir, { recursive: true });
    fs.writeFileSync(file, await frameElement.takeScreenshot(), 'base64');
    files.push(file);
  }
  await preview(driver).execute('window.scrollTo(0, 0)');
  return files;
}

before(async () => {
  fs.rmSync(shotsDir, { recursive: true, force: true });
  fs.mkdirSync(shotsDir, { recursive: true });
  await waitForArticle(app.driver);
  await waitFor(() => preview(app.driver).execute(
    'return Boolean(document.getElementById("theme") && document.querySelector("#tavrin h2"))'),
  30000, 'the first rendering');
  await app.driver.executeScript(recordErrors);
  await preview(app.driver).execute(recordErrors);
});

const signatures = new Map();

for (const theme of themes) {
  test(`${theme.id} decorates the sample article`, async () => {
    const { driver } = app;
    await chooseTheme(driver, theme);
    for (const check of theme.styles) {
      const [selector, pseudo, property, want] = check;
      const value = await computedStyle(driver, check);
      const where = `${selector}${pseudo ?? ''} ${property}`;
      if (want instanceof RegExp) assert.match(value, want, where);
      else assert.equal(value, want, where);
    }
    signatures.set(theme.id, await lookSignature(driver));
    const shots = await screenshots(driver, theme.id);
    assert.ok(shots.length > 0);
    assert.deepEqual(await pageErrors(driver), []);
  });

  if (theme.copy) {
    test(`${theme.id} carries its decorations into the WeChat copy`, async () => {
      const { driver } = app;
      const result = await preview(driver).executeAsync(`
        const [checks, done] = arguments;
        getContentForGzh().then((html) => {
          const holder = document.createElement('template');
          holder.innerHTML = html;
          const copy = holder.content;
          done({
            found: checks.map(([selector]) => {
              const element = copy.querySelector(selector);
              return element ? element.textContent : null;
            }),
            leftovers: (html.match(/var\\(--|url\\(|::(before|after)/g) || []),
          });
        }, (error) => done({ error: String(error) }));`, theme.copy);
      assert.equal(result.error, undefined);
      theme.copy.forEach(([selector, text], i) => {
        assert.notEqual(result.found[i], null, `${selector} in the copy`);
        if (text !== null) assert.equal(result.found[i], text, `${selector} text`);
      });
      assert.deepEqual(result.leftovers, []);
    });
  }
}

test('no two themes look alike on the headings and quotes', () => {
  assert.equal(new Set(signatures.values()).size, signatures.size);
});

test('phycat draws a faint 20px grid behind the article only when --bg-grid is 1', async () => {
  const { driver } = app;
  await chooseTheme(driver, themes.find((theme) => theme.id === 'phycat'));
  const grid = () => computedStyle(driver, ['#tavrin', null, 'background-image']);
  assert.match(await grid(), /rgba\(50, 0, 0, 0\.05\) 0%/);

  await markThemeLayer(driver);
  await driver.executeAsyncScript(`
    const done = arguments[0];
    fetch('themes/phycat.css').then((response) => response.text()).then((text) => {
      postToFrame('rightFrame', {
        type: 'onUpdate',
        themeValue: text.replace('--bg-grid: 0;', '--bg-grid: 1;'),
        codeblockSettings,
      });
      done();
    });`);
  await waitForNewThemeLayer(driver, 'phycat with the grid');
  assert.match(await grid(), /rgba\(50, 0, 0, 0\.05\) 3%/);
  assert.equal(await computedStyle(driver, ['#tavrin', null, 'background-size']), '20px 20px, 20px 20px');
  await screenshots(driver, 'phycat-grid');
});
