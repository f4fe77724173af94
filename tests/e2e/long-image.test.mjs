// The long-image export through the real program: the button, the picture written
// through the save dialog, and the preview around it. One program run serves every case.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { launch, frame, startLoopbackServer, waitFor } from '../support/program.mjs';
import { waitForArticle, isShown } from '../support/workbench.mjs';

// A small picture of one colour, as the loopback server's image.
const blue = [30, 60, 220];
const bluePng = execFileSync('convert', ['-size', '60x40', `xc:rgb(${blue.join(',')})`, 'png:-']);

let app;
let driver;
let server;
// Requests the host made (its HTTP client names itself "Tavrin"), by path; the preview's
// own image loads are the web engine's and are not counted.
const hostRequests = new Map();
// Responses to /slow.png wait here until a test lets them go.
const slowResponses = [];

before(async () => {
  server = await startLoopbackServer((request, response) => {
    if (request.headers['user-agent'] === 'Tavrin') {
      hostRequests.set(request.url, (hostRequests.get(request.url) || 0) + 1);
    }
    const send = () => {
      if (request.url.startsWith('/missing')) {
        response.writeHead(404, { 'Cache-Control': 'no-store' });
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': 'image/png', 'Cache-Control': 'no-store' });
      response.end(bluePng);
    };
    // Takes the connection and never answers, whoever asks.
    if (request.url === '/hang.png') return;
    if (request.url.startsWith('/slow.png') && request.headers['user-agent'] === 'Tavrin') slowResponses.push(send);
    else send();
  });
  app = await launch();
  driver = app.driver;
  await waitForArticle(driver);
  // Counts the exports started and ended, watches every drawing (the copy as html2canvas
  // receives it, then the real drawing) and keeps the console's error lines.
  await driver.executeScript(`
    window.exportCalls = { started: 0, ended: 0 };
    const exportOnce = window.exportLongImage;
    window.exportLongImage = () => {
      window.exportCalls.started += 1;
      return exportOnce().finally(() => { window.exportCalls.ended += 1; });
    };
    window.errorLines = [];
    const logError = console.error;
    console.error = (...parts) => {
      window.errorLines.push(parts.map(String).join(' '));
      logError(...parts);
    };
    const draw = window.html2canvas;
    window.drawings = [];
    window.html2canvas = (element, options) => {
      const doc = element.ownerDocument;
      const box = element.getBoundingClientRect();
      const place = (rect) => ({ left: rect.left - box.left, top: rect.top - box.top, right: rect.right - box.left,
        bottom: rect.bottom - box.top, width: rect.width, height: rect.height });
      const formulas = [...element.querySelectorAll('.inline-equation, .block-equation')].map((wrapper) => {
        const drawing = wrapper.querySelector(':scope > svg');
        let textBefore = null;
        if (wrapper.previousSibling && wrapper.previousSibling.nodeType === 3) {
          const range = doc.createRange();
          range.selectNodeContents(wrapper.previousSibling);
          const rects = range.getClientRects();
          textBefore = place(rects[rects.length - 1]);
        }
        return {
          kind: wrapper.className,
          style: wrapper.getAttribute('style'),
          containers: wrapper.querySelectorAll('mjx-container').length,
          sizeAttributes: drawing && [drawing.getAttribute('width'), drawing.getAttribute('height')],
          sizeStyle: drawing && [drawing.style.width, drawing.style.height],
          drawing: drawing && place(drawing.getBoundingClientRect()),
          wrapper: place(wrapper.getBoundingClientRect()),
          textBefore,
        };
      });
      window.drawings.push({
        options: { logging: options.logging, keys: Object.keys(options) },
        width: box.width,
        height: box.height,
        id: element.id,
        className: element.className,
        last: doc.body.lastElementChild === element,
        articles: doc.querySelectorAll('#tavrin').length,
        text: element.textContent,
        images: [...element.querySelectorAll('img')].map((image) => image.getAttribute('src').slice(0, 30)),
        formulas,
      });
      return draw(element, options);
    };`);
});

after(async () => {
  for (const send of slowResponses.splice(0)) send();
  await app?.quit();
  await server?.close();
});

const preview = () => frame(driver, 'rightFrame');
let fileCount = 0;
const newPath = () => path.join(app.runDir, `long-${++fileCount}.jpeg`);

// Puts an article into the editor, as opening a file does, and waits for the preview.
async function setArticle(text, marker) {
  await driver.executeScript('frameWindow("leftFrame").setContent(arguments[0])', text);
  await waitFor(() => preview().execute(
    'const a = document.getElementById("tavrin"); return !!a && a.textContent.includes(arguments[0])', marker),
  10000, `the preview to show ${marker}`);
}

async function applyTheme(theme) {
  await driver.executeAsyncScript('const done = arguments[arguments.length - 1]; changeTheme(arguments[0]).then(done, done)', theme);
}

const exportButtonBusy = () => driver.executeScript('return document.getElementById("exportImageButton").disabled');

// Presses the button with the given dialog answers queued and waits for the export to end.
async function exportWith(dialogs) {
  app.setDialogs(dialogs);
  const before = await driver.executeScript('return { drawings: window.drawings.length, exports: window.exportCalls.started }');
  await driver.findElement({ id: 'exportImageButton' }).click();
  await waitFor(() => driver.executeScript(`const calls = window.exportCalls;
    return calls.started > arguments[0] && calls.ended === calls.started && !document.getElementById('exportImageButton').disabled`,
  before.exports), 30000, 'the export to end');
  const drawings = await driver.executeScript('return window.drawings.slice(arguments[0])', before.drawings);
  return drawings[0] ?? null;
}

function jpegSize(file) {
  const [width, height, format] = execFileSync('identify', ['-format', '%w %h %m', file], { encoding: 'utf8' }).split(' ');
  assert.equal(format, 'JPEG');
  return { width: Number(width), height: Number(height) };
}

function pixel(file, x, y) {
  const out = execFileSync('convert', [file, '-crop', `1x1+${Math.round(x)}+${Math.round(y)}`, '-depth', '8', 'txt:-'], { encoding: 'utf8' });
  return /\((\d+),(\d+),(\d+)/.exec(out).slice(1, 4).map(Number);
}

function assertColour(actual, expected, what) {
  assert.ok(actual.every((value, i) => Math.abs(value - expected[i]) <= 12),
    `${what}: ${actual} is not ${expected}`);
}

// The darkest grey (0 black, 1 white) inside a rectangle of the picture.
function darkest(file, rect, ratio) {
  const box = `${Math.ceil(rect.width * ratio)}x${Math.ceil(rect.height * ratio)}+${Math.round(rect.left * ratio)}+${Math.round(rect.top * ratio)}`;
  return Number(execFileSync('convert', [file, '-crop', box, '+repage', '-colorspace', 'Gray', '-format', '%[fx:minima]', 'info:'], { encoding: 'utf8' }));
}

// Where an element of the article stands in the picture, with its computed colours.
function placeInArticle(selector) {
  return preview().execute(`
    const article = document.getElementById('tavrin').getBoundingClientRect();
    const element = document.querySelector(arguments[0]);
    const rect = element.getBoundingClientRect();
    const style = getComputedStyle(element);
    return { left: rect.left - article.left, top: rect.top - article.top, width: rect.width, height: rect.height,
      background: style.backgroundColor, borderLeft: parseFloat(style.borderLeftWidth), paddingLeft: parseFloat(style.paddingLeft) };`, selector);
}

const articleBox = () => preview().execute(
  'const r = document.getElementById("tavrin").getBoundingClientRect(); return { width: r.width, height: r.height, frameWidth: innerWidth }');
const pixelRatio = () => preview().execute('return devicePixelRatio');
const rgb = (text) => /(\d+), (\d+), (\d+)/.exec(text).slice(1, 4).map(Number);

const plainArticle = [
  '# Plain title',
  'A paragraph of plain words that wraps over more than one line of the narrow phone preview, so the article has some height.',
  '## Second heading',
  'More text under the second heading.',
  // Taller than the preview, which is scrolled to its end for the export.
  Array.from({ length: 30 }, (_, n) => `- list item ${n + 1}`).join('\n'),
  'The end: plainmarker.',
].join('\n\n');

test('the picture follows the preview mode and shows the theme\'s colours', async () => {
  await setArticle(plainArticle, 'plainmarker');
  const ratio = await pixelRatio();
  const cases = [
    { mode: 'phone', theme: 'orangeheart', heading: [239, 112, 96], selector: '#tavrin h2 span' },
    { mode: 'wide', theme: 'rainbow', heading: [255, 232, 232], selector: '#tavrin h2' },
  ];
  for (const { mode, theme, heading, selector } of cases) {
    if (mode === 'wide') await driver.findElement({ id: 'previewModeButton' }).click();
    await applyTheme(theme);
    await waitFor(async () => {
      const place = await placeInArticle(selector);
      return String(rgb(place.background)) === String(heading);
    }, 5000, `the ${theme} theme in the preview`);
    const box = await articleBox();
    if (mode === 'phone') assert.equal(box.width, 415);
    // 92% of the frame, plus the padding on each side.
    else assert.ok(Math.abs(box.width - (0.92 * box.frameWidth + 40)) <= 1, JSON.stringify(box));

    assert.ok(await preview().execute('window.scrollTo(0, document.body.scrollHeight); return scrollY > 0'));
    const file = newPath();
    const drawing = await exportWith([{ path: file }]);
    assert.deepEqual(drawing.options, { logging: false, keys: ['logging', 'onclone', 'ignoreElements'] });
    assert.deepEqual([drawing.id, drawing.className, drawing.last, drawing.articles], ['tavrin', 'preview invisible', true, 2]);
    assert.equal(fs.readFileSync(file).subarray(0, 3).toString('hex'), 'ffd8ff');
    const size = jpegSize(file);
    assert.deepEqual(size, { width: Math.ceil(box.width) * ratio, height: Math.ceil(box.height) * ratio }, mode);

    const place = await placeInArticle(selector);
    const inHeading = [(place.left + place.borderLeft + Math.min(place.paddingLeft, 10) / 2) * ratio, (place.top + place.height / 2) * ratio];
    assertColour(pixel(file, ...inHeading), heading, `${theme} heading`);
    assertColour(pixel(file, 8 * ratio, 8 * ratio), [255, 255, 255], `${theme} page`);
    assertColour(pixel(file, size.width - 8 * ratio, size.height - 8 * ratio), [255, 255, 255], `${theme} page end`);
  }
  // Back to the phone width and the default theme for the cases below.
  await driver.findElement({ id: 'previewModeButton' }).click();
  await applyTheme('gzh_default');
  assert.equal((await articleBox()).width, 415);
  assert.equal(await preview().execute('return document.querySelectorAll("#tavrin").length'), 1);
});

test('cancelling the save dialog writes nothing and leaves the preview as it was', async () => {
  const before = await preview().execute('return document.body.innerHTML');
  const messages = app.messages().length;
  const filesBefore = fs.readdirSync(app.runDir).filter((name) => name.endsWith('.jpeg'));
  const drawing = await exportWith([{ cancel: true }]);
  assert.ok(drawing, 'the article was drawn before the dialog');
  assert.equal(await preview().execute('return document.body.innerHTML'), before);
  assert.deepEqual(fs.readdirSync(app.runDir).filter((name) => name.endsWith('.jpeg')), filesBefore);
  assert.equal(app.messages().length, messages);
  assert.equal(await driver.executeScript('return getComputedStyle(document.getElementById("longImageOverlay")).display'), 'none');
});

test('a web image is fetched once across two exports and drawn, as is a local picture; one that cannot be fetched is reported once', async () => {
  const green = [40, 200, 80];
  const localFile = path.join(app.runDir, 'green.png');
  fs.writeFileSync(localFile, execFileSync('convert', ['-size', '60x40', `xc:rgb(${green.join(',')})`, 'png:-']));
  await setArticle([
    `![blue](${server.url}/blue.png)`,
    `![gone](${server.url}/missing.png)`,
    `![green](${localFile})`,
    'Images: imagemarker.',
  ].join('\n\n'), 'imagemarker');
  // The preview's own load of the image decides the article's layout.
  await waitFor(() => preview().execute('return [...document.querySelectorAll("#tavrin img")].every((i) => i.complete)'), 10000, 'the images');
  const ratio = await pixelRatio();
  const messagesBefore = app.messages().length;
  for (const round of [1, 2]) {
    const file = newPath();
    const drawing = await exportWith([{ path: file }]);
    assert.equal(hostRequests.get('/blue.png'), 1, `round ${round}`);
    assert.equal(drawing.images[0], 'data:image/png;base64,iVBORw0K');
    assert.equal(drawing.images[1], `${server.url}/missing.png`.slice(0, 30));
    assert.equal(drawing.images[2], 'data:image/png;base64,iVBORw0K');
    for (const [selector, colour] of [['#tavrin img[alt=blue]', blue], ['#tavrin img[alt=green]', green]]) {
      const image = await placeInArticle(selector);
      assertColour(pixel(file, (image.left + image.width / 2) * ratio, (image.top + image.height / 2) * ratio), colour, selector);
    }
    const box = await articleBox();
    assert.equal(jpegSize(file).height, Math.ceil(box.height) * ratio);
  }
  assert.deepEqual(app.messages().slice(messagesBefore), [
    { title: 'Error exporting image.', text: 'HTTP 404' },
    { title: 'Error exporting image.', text: 'HTTP 404' },
  ]);
  assert.equal(hostRequests.get('/missing.png'), 2, 'failures are not remembered');
  assert.deepEqual((await driver.executeScript('return window.errorLines')).filter((line) => line.startsWith('Failed')),
    ['Failed to process image 1: HTTP 404', 'Failed to process image 1: HTTP 404']);
});

test('a drawing that fails, an image report that cannot be shown or a break in the export ends it with its report', async () => {
  await setArticle(`![gone](${server.url}/missing.png)\n\nFailures: failuremarker.`, 'failuremarker');
  const cases = [
    {
      name: 'the drawing fails',
      // Breaks the next drawing only.
      setUp: `const draw = window.html2canvas;
        window.html2canvas = () => { window.html2canvas = draw; return Promise.reject(new Error('no canvas')); };`,
      tearDown: '',
      messages: [{ title: 'Error exporting image.', text: 'HTTP 404' }, { title: 'Error capturing with image', text: 'Error: no canvas' }],
      line: 'Error capturing with html2canvas: Error: no canvas',
    },
    {
      name: 'the image report cannot be shown',
      setUp: `window.ownBridge = bridge;
        bridge = () => ({ ...ownBridge(), showMessage: (text, title) => (title === 'Error exporting image.'
          ? Promise.reject('no message box') : ownBridge().showMessage(text, title)) });`,
      tearDown: 'bridge = window.ownBridge;',
      messages: [{ title: 'Error during the image processing', text: 'no message box' }],
      line: 'An error occurred during the image processing: no message box',
    },
    {
      name: 'the export breaks after holding the preview',
      setUp: `window.ownOverlay = longImageOverlay;
        longImageOverlay = () => { throw new Error('no overlay'); };`,
      tearDown: 'longImageOverlay = window.ownOverlay;',
      messages: [{ title: 'Error capturing with image', text: 'Error: no overlay' }],
      line: 'Error exporting the long image: Error: no overlay',
    },
  ];
  for (const { name, setUp, tearDown, messages, line } of cases) {
    const before = { messages: app.messages().length, lines: (await driver.executeScript('return window.errorLines')).length };
    await driver.executeScript(setUp);
    const file = newPath();
    try {
      await exportWith([{ path: file }]);
    } finally {
      await driver.executeScript(tearDown);
    }
    assert.deepEqual(app.messages().slice(before.messages), messages, name);
    assert.ok((await driver.executeScript('return window.errorLines')).slice(before.lines).includes(line), name);
    assert.equal(fs.existsSync(file), false, name);
    assert.equal(await preview().execute('return document.querySelectorAll("#tavrin").length'), 1, name);
  }
  // The preview follows the editor again.
  await setArticle('Afterwards: aftermarker.', 'aftermarker');
});

test('inline formulas stay in their line and display formulas are centred', async () => {
  await setArticle([
    'Energy is $E = mc^2$ in a line, formulamarker.',
    '$$',
    '\\int_0^1 x^2 \\, dx = \\frac{1}{3}',
    '$$',
    'After the display formula.',
  ].join('\n'), 'formulamarker');
  await waitFor(() => preview().execute('return document.querySelectorAll("#tavrin mjx-container").length === 2'), 10000, 'typesetting');
  const ratio = await pixelRatio();
  const file = newPath();
  const drawing = await exportWith([{ path: file }]);
  const [inline, display] = drawing.formulas;

  assert.equal(inline.kind, 'inline-equation');
  assert.equal(inline.containers, 0);
  assert.deepEqual(inline.sizeAttributes, [null, null]);
  assert.match(inline.sizeStyle[0], /ex$/);
  const middle = (inline.drawing.top + inline.drawing.bottom) / 2;
  assert.ok(middle > inline.textBefore.top && middle < inline.textBefore.bottom, JSON.stringify(inline));
  assert.ok(inline.drawing.left >= inline.textBefore.right - 1 && inline.drawing.left - inline.textBefore.right < 10, JSON.stringify(inline));

  assert.equal(display.kind, 'block-equation');
  assert.equal(display.style, 'text-align: center; margin-bottom: 1rem;');
  assert.equal(display.containers, 0);
  const centre = (rect) => (rect.left + rect.right) / 2;
  assert.ok(Math.abs(centre(display.drawing) - centre(display.wrapper)) <= 1, JSON.stringify(display));

  // Both are drawn where the layout puts them.
  for (const formula of [inline, display]) assert.ok(darkest(file, formula.drawing, ratio) < 0.4, formula.kind);
  // The preview keeps its own formulas untouched.
  assert.equal(await preview().execute('return document.querySelectorAll("#tavrin mjx-container > svg[width]").length'), 2);
});

test('a display formula\'s wrapper keeps the style it carries and is centred', async () => {
  await setArticle(['$$', 'a^2 + b^2 = c^2', '$$', 'Styled wrapper: wrappermarker.'].join('\n'), 'wrappermarker');
  await waitFor(() => preview().execute('return document.querySelectorAll("#tavrin mjx-container").length === 1'), 10000, 'typesetting');
  // The style a conversion writes into the wrapper, as the WeChat copy's inlining does.
  await preview().execute('document.querySelector("#tavrin .block-equation").setAttribute("style", "color: rgb(1, 2, 3); margin-bottom: 2em;")');
  const drawing = await exportWith([{ path: newPath() }]);
  const [display] = drawing.formulas;
  assert.equal(display.kind, 'block-equation');
  assert.equal(display.containers, 0);
  assert.equal(display.style, 'color: rgb(1, 2, 3); margin-bottom: 2em; text-align: center;');
  // The preview's own wrapper is left as it was.
  assert.equal(await preview().execute('return document.querySelector("#tavrin .block-equation").getAttribute("style")'),
    'color: rgb(1, 2, 3); margin-bottom: 2em;');
});

test('footnotes switched on appear in the picture', async () => {
  await setArticle('Read [the guide](https://example.com/guide) first, footnotemarker.', 'footnotemarker');
  const heightWithout = (await articleBox()).height;
  await driver.findElement({ id: 'footnoteButton' }).click();
  await waitFor(() => preview().execute('return !!document.getElementById("footnotes")'), 5000, 'the footnotes');
  try {
    const box = await articleBox();
    assert.ok(box.height > heightWithout);
    const file = newPath();
    const drawing = await exportWith([{ path: file }]);
    assert.ok(drawing.text.includes('引用链接') && drawing.text.includes('https://example.com/guide'), drawing.text);
    assert.equal(jpegSize(file).height, Math.ceil(box.height) * (await pixelRatio()));
  } finally {
    await driver.findElement({ id: 'footnoteButton' }).click();
  }
});

test('an article too tall for one picture is refused before the save dialog', async () => {
  await setArticle('<div style="height: 70000px"></div>\n\nTall: tallmarker.', 'tallmarker');
  const messages = app.messages().length;
  const file = newPath();
  const drawing = await exportWith([{ path: file }]);
  assert.equal(drawing, null, 'nothing is drawn');
  assert.deepEqual(app.messages().slice(messages), [{ title: 'Tavrin', text: '文章太长，无法导出为一张图片。' }]);
  assert.equal(fs.existsSync(file), false);
  assert.match(fs.readFileSync(app.dialogsFile, 'utf8'), /long-/, 'the save dialog was not shown');
  assert.equal(await preview().execute('return document.querySelectorAll("#tavrin").length'), 1);
});

test('while an export runs: the preview is covered, the button does nothing, edits wait and then show', async () => {
  await setArticle(`![slow](${server.url}/slow.png)\n\nBefore the edit: slowmarker.`, 'slowmarker');
  const first = newPath();
  const second = newPath();
  app.setDialogs([{ path: first }, { path: second }]);
  await driver.findElement({ id: 'exportImageButton' }).click();
  await waitFor(() => slowResponses.length === 1, 10000, 'the export to fetch the image');

  assert.equal(await exportButtonBusy(), true);
  const cover = await driver.executeScript(`
    const overlay = document.getElementById('longImageOverlay').getBoundingClientRect();
    const preview = document.getElementById('rightFrame').getBoundingClientRect();
    return { shown: getComputedStyle(document.getElementById('longImageOverlay')).display,
      same: ['left', 'top', 'width', 'height'].every((k) => Math.abs(overlay[k] - preview[k]) < 1),
      spinner: getComputedStyle(document.querySelector('#longImageOverlay .loader')).animationName };`);
  assert.deepEqual(cover, { shown: 'flex', same: true, spinner: 'long-image-spin' });

  // A second press, by the button or directly, starts nothing.
  await driver.executeScript('document.getElementById("exportImageButton").click(); exportLongImage();');
  await driver.executeScript('frameWindow("leftFrame").setContent(arguments[0])', `![slow](${server.url}/slow.png)\n\nAfter the edit: editmarker.`);
  await waitFor(async () => (await driver.executeScript('return localStorage.getItem("lastArticle")')).includes('editmarker'), 5000, 'the edit');
  assert.equal(await preview().execute('return document.getElementById("tavrin").textContent.includes("slowmarker")'), true);

  for (const send of slowResponses.splice(0)) send();
  await waitFor(async () => !(await exportButtonBusy()), 30000, 'the export to end');
  await waitFor(() => preview().execute(
    'return document.querySelectorAll("#tavrin").length === 1 && document.getElementById("tavrin").textContent.includes("editmarker")'),
  5000, 'the edit in the preview');
  assert.equal(fs.existsSync(first), true);
  assert.equal(fs.existsSync(second), false);
  const drawings = await driver.executeScript('return window.drawings');
  assert.ok(drawings[drawings.length - 1].text.includes('slowmarker'), 'the picture shows the article as it was at the press');
  assert.equal(await driver.executeScript('return getComputedStyle(document.getElementById("longImageOverlay")).display'), 'none');
});

test('an image whose server never answers is left out after the wait and named, and the preview is free again', async () => {
  assert.equal(await driver.executeScript('return longImageWaitMs'), 15000);
  await setArticle([
    `![blue](${server.url}/blue.png)`,
    `![hang](${server.url}/hang.png)`,
    'Hanging: hangmarker.',
  ].join('\n\n'), 'hangmarker');
  await driver.executeScript('longImageWaitMs = 1000');
  try {
    const messages = app.messages().length;
    const file = newPath();
    const drawing = await exportWith([{ path: file }]);
    assert.deepEqual(drawing.images, ['data:image/png;base64,iVBORw0K']);
    assert.ok(drawing.text.includes('hangmarker'));
    assert.equal(jpegSize(file).height > 0, true);
    assert.deepEqual(app.messages().slice(messages), [
      { title: '长图缺少图片', text: `以下图片没有及时下载完成，长图中没有它们：\n${server.url}/hang.png` },
    ]);
    assert.equal(await driver.executeScript('return getComputedStyle(document.getElementById("longImageOverlay")).display'), 'none');
    // The preview follows the editor again, and a second export runs.
    await setArticle('After the wait: afterhangmarker.', 'afterhangmarker');
    const again = await exportWith([{ path: newPath() }]);
    assert.ok(again.text.includes('afterhangmarker'));
  } finally {
    await driver.executeScript('longImageWaitMs = 15000');
  }
});

test('a conversion under way when the export starts does not hide an edit made during it', async () => {
  // An address of its own: the one before is remembered.
  await setArticle(`![slow](${server.url}/slow.png?inflight)\n\nAt the press: pressmarker.`, 'pressmarker');
  const file = newPath();
  app.setDialogs([{ path: file }]);
  // In one go, so that nothing comes between: a text is sent to the converter, the export
  // holds the preview, and a newer text arrives as the main page's message does.
  await driver.executeScript(`
    const preview = frameWindow('rightFrame');
    preview.requestRender('Older text: oldermarker.');
    window.exportLongImage();
    preview.dispatchEvent(new preview.MessageEvent('message', {
      data: { type: 'onContentChange', content: 'Newer text: newermarker.' }, origin: location.origin, source: window }));`);
  await waitFor(() => slowResponses.length === 1, 10000, 'the export to fetch the image');
  // Both conversions have ended while the export still waits for its image.
  await waitFor(() => preview().execute('return !renderQueue.busy()'), 10000, 'the conversions');
  assert.equal(await preview().execute('return document.getElementById("tavrin").textContent.includes("pressmarker")'), true);

  for (const send of slowResponses.splice(0)) send();
  await waitFor(async () => !(await exportButtonBusy()), 30000, 'the export to end');
  const drawings = await driver.executeScript('return window.drawings');
  assert.ok(drawings[drawings.length - 1].text.includes('pressmarker'), 'the picture shows the article at the press');
  await waitFor(() => preview().execute(
    'return document.querySelectorAll("#tavrin").length === 1 && document.getElementById("tavrin").textContent.includes("newermarker")'),
  5000, 'the newer text in the preview');
  const copied = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    Promise.resolve(frameWindow('rightFrame').getContentForGzh()).then(done, (error) => done(String(error)));`);
  assert.ok(copied.includes('newermarker') && !copied.includes('oldermarker'), copied.slice(0, 200));
  assert.equal(fs.existsSync(file), true);
});

test('the button is offered only on WeChat', async () => {
  for (const platform of ['toutiao', 'zhihu', 'juejin', 'medium', 'gzh']) {
    await driver.findElement({ id: `${platform}-button` }).click();
    assert.equal(await isShown(driver, 'exportImageButton'), platform === 'gzh', platform);
  }
});
