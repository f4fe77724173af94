// The WeChat pre-flight check in the real program: its figures against the copy's own
// output, its findings and their places, and uploading every image of the article to a
// loopback server that answers as WeChat does.
import { after, before, beforeEach, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { frame, startLoopbackServer, waitFor } from '../support/program.mjs';
import { endWithWechat, launchWithWechat, storeImageHost as storeHost } from '../support/wechat-server.mjs';
import { encodePng } from '../support/png.mjs';

// A real picture: only what decodes as one is uploaded.
const png = encodePng(2, 2, () => Buffer.from([255, 0, 0, 255, 0, 0, 255, 255]));

let session;
let app;
let driver;
let wechat;
let images;
const imageRequests = [];
// Downloads of /held* wait until the test lets them go.
let releaseHeld = () => {};
let held = Promise.resolve();
function holdDownloads() {
  held = new Promise((resolve) => { releaseHeld = resolve; });
}

before(async () => {
  images = await startLoopbackServer((request, response) => {
    // Only the program's own downloads, not the preview's loading of the images.
    if (request.headers['user-agent'] === 'Tavrin') imageRequests.push(request.url);
    if (request.url.startsWith('/held')) {
      held.then(() => {
        response.writeHead(200, { 'Content-Type': 'image/png' });
        response.end(png);
      });
      return;
    }
    if (request.url.startsWith('/notfound')) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': request.url.endsWith('.jpg') ? 'image/jpeg' : 'image/png' });
    response.end(png);
  });
  session = await launchWithWechat();
  ({ app, wechat } = session);
  driver = app.driver;
});

after(async () => {
  await endWithWechat(session);
  await images?.close();
});

beforeEach(() => {
  wechat.reset();
  imageRequests.length = 0;
});

const storeImageHost = (fields) => storeHost(driver, fields);

const editor = () => frame(driver, 'leftFrame');
const editorText = () => editor().execute('return editor.getValue()');

// Puts the article into the editor and waits for the check of exactly that text.
async function checkArticle(text, timeoutMs = 30000) {
  await editor().execute('setContent(arguments[0])', text);
  return waitFor(() => driver.executeScript(
    'return preflightResult && preflightResult.markdown === arguments[0] ? preflightResult : null', text),
  timeoutMs, 'the pre-flight check of the article');
}

// The copy's own figures: characters of its text, bytes of its HTML.
async function copyFigures() {
  const { html, characters } = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    frameWindow('rightFrame').getContentForGzh().then((html) => {
      const text = new DOMParser().parseFromString(html, 'text/html').body.textContent;
      done({ html, characters: [...text].length });
    });`);
  return { characters, bytes: Buffer.byteLength(html, 'utf8') };
}

// Opens the findings panel by a click on the status, unless it is open already.
async function openPanel() {
  if (await driver.executeScript('return document.getElementById("preflightPanel").hidden')) {
    await driver.findElement({ id: 'preflightStatus' }).click();
  }
}

const statusShown = () => driver.executeScript(`const s = document.getElementById('preflightStatus');
  return { hidden: s.hidden, level: s.dataset.level, text: s.textContent }`);

const chinese = (n) => '中文字符'.repeat(Math.ceil(n / 4)).slice(0, n);
// Display formulas weigh about 16 KB each in the copy (their SVG) and count no characters.
const formulas = (count) => Array.from({ length: count },
  (_, i) => `$$\\sum_{k=1}^{${i + 10}} k^2 = \\frac{n(n+1)(2n+1)}{6} + \\int_0^1 x^{k} \\, dx$$`).join('\n\n');

const sizeFixtures = [
  { name: 'a short article', text: '# 标题\n\n一段文字。', level: 'ok' },
  { name: 'text near the character limit', text: `# 标题\n\n${chinese(18500)}`, level: 'warning' },
  { name: 'text over the character limit', text: `# 标题\n\n${chinese(20500)}`, level: 'error' },
  { name: 'HTML near the byte limit', text: `# 标题\n\n${formulas(58)}`, level: 'warning' },
  { name: 'HTML over the byte limit', text: `# 标题\n\n${formulas(66)}`, level: 'error' },
];

for (const fixture of sizeFixtures) {
  test(`figures of ${fixture.name} are those of the copy, and its level is ${fixture.level}`, async () => {
    const result = await checkArticle(fixture.text);
    assert.deepEqual(result.figures, await copyFigures());
    assert.equal(result.level, fixture.level);
    const status = await statusShown();
    assert.equal(status.hidden, false);
    assert.equal(status.level, fixture.level);
    assert.match(status.text, new RegExp(`^${result.figures.characters.toLocaleString('en-US')} / 20,000 字`));
  });
}

// The lower bound of the copy's size that the check takes from the preview alone.
const previewFloor = () => driver.executeAsyncScript(`
  const done = arguments[arguments.length - 1];
  Promise.all([import('./preflight/copy-floor.js'), import('./preflight/steps.js')]).then(([floor, steps]) => {
    const article = frameWindow('rightFrame').document.getElementById('tavrin');
    done(steps.runSteps(floor.copySizeFloorSteps(article)));
  });`);

// A table of `rows` by `columns` cells of `cell` characters.
const wideTable = (rows, columns, cell) => {
  const row = (text) => `| ${Array.from({ length: columns }, (_, c) => text(c)).join(' | ')} |`;
  return [row((c) => `h${c}`), row(() => '---'),
    ...Array.from({ length: rows }, (_, r) => row((c) => `${r}.${c}.`.padEnd(cell, 'x')))].join('\n');
};

const floorArticles = [
  ...sizeFixtures.map((fixture) => fixture.text),
  `# 表格\n\n${wideTable(30, 6, 12)}`,
  '# Code\n\n```js\nconst a = 1;\n\n  if (a) { run("<x>"); }\n```\n\n- one\n  - two\n    1. three\n\n> quote with **bold** & <em>html</em>',
  '# Raw\n\n<div onclick="x()">kept <script>alert(1)</script><style>p{color:red}</style></div>\n\n<template><p>never</p></template>\n\nText $x^2$ and $$y$$ with a [link](https://example.com/a) and ![](data:image/png;base64,iVBORw0KGgo=)',
];

test('the lower bound the check takes from the preview is never above the copy itself', async () => {
  for (const text of floorArticles) {
    await checkArticle(text);
    const [floor, copy] = [await previewFloor(), await copyFigures()];
    assert.ok(floor.bytes <= copy.bytes && floor.characters <= copy.characters,
      `${text.slice(0, 30)}: bound ${JSON.stringify(floor)}, copy ${JSON.stringify(copy)}`);
  }
});

test('an article past the byte limit by its text alone is checked without converting it', async () => {
  await driver.executeScript(`const preview = frameWindow('rightFrame');
    const convert = preview.getContentForGzh;
    window.conversions = 0;
    window.convertForWechat = convert;
    preview.getContentForGzh = (...args) => { window.conversions += 1; return convert(...args); };`);
  try {
    const result = await checkArticle(`# 大表格\n\n${wideTable(200, 40, 130)}`);
    assert.equal(await driver.executeScript('return window.conversions'), 0);
    assert.equal(result.level, 'error');
    assert.equal(result.figures.atLeast, true);
    assert.ok(result.figures.bytes > 1000000, JSON.stringify(result.figures));
    const status = await statusShown();
    assert.equal(status.level, 'error');
    assert.match(status.text, /字 · 至少 1\.\d\d MB \/ 1 MB/);
    const copy = await copyFigures();
    assert.ok(result.figures.bytes <= copy.bytes && result.figures.characters <= copy.characters);
  } finally {
    await driver.executeScript(`frameWindow('rightFrame').getContentForGzh = window.convertForWechat;`);
  }
});

test('the code blocks and formulas that weigh most are found at their places', async () => {
  const code = Array.from({ length: 300 }, (_, i) => `const value${i} = compute(${i}, "text", [1, 2, 3]);`);
  const text = ['# 标题', '', 'Some text', '', '```js', ...code, '```', '', formulas(57)].join('\n');
  const result = await checkArticle(text);
  const sized = result.findings.filter((f) => f.kind.startsWith('size-'));
  assert.deepEqual(sized.map((f) => [f.kind, f.line, f.ch]).slice(0, 1), [['size-code', 4, 0]]);
  assert.ok(sized.length >= 2 && sized.slice(1).every((f) => f.kind === 'size-formula'), JSON.stringify(sized));
  const lines = text.split('\n');
  for (const finding of sized.slice(1)) assert.match(lines[finding.line].slice(finding.ch), /^\\sum_/);
});

const kindsArticle = [
  'No title here, just text.',
  '![](./local.png) ![](https://mmbiz.qpic.cn/ok/0)',
  'An image from elsewhere: ![](https://example.com/a.png)',
  '![](data:image/png;base64,iVBORw0KGgo=)',
  '[outside](https://example.com/page) [inside](https://mp.weixin.qq.com/s/abc) [top](#top)',
].join('\n');

test('each kind of finding is listed, and a click on one moves the editor there', async () => {
  const result = await checkArticle(kindsArticle);
  assert.deepEqual(result.findings.map((f) => [f.kind, f.line, f.ch]), [
    ['image-local', 1, 0], ['image-foreign', 2, 25], ['image-embedded', 3, 0],
    ['link-external', 4, 0], ['link-anchor', 4, 77], ['title-missing', 0, 0],
  ]);
  await openPanel();
  const items = await driver.findElements({ css: '#preflightFindings .preflight-finding' });
  assert.equal(items.length, 6);
  assert.match(await items[3].getText(), /第 5 行.*脚注/);
  await items[1].click();
  assert.deepEqual(await editor().execute('const c = editor.getCursor(); return [c.line, c.ch]'), [2, 25]);
  await driver.findElement({ id: 'preflightClose' }).click();
});

test('a very large article lists the first hundred findings of each kind and counts the rest', async () => {
  const lines = ['# 标题', '',
    ...Array.from({ length: 150 }, (_, i) => `![](pics/${i}.png)`), '',
    Array.from({ length: 300 }, (_, i) => `[l${i}](https://example.com/${i})`).join(' '), '',
    ...Array.from({ length: 120 }, (_, i) => `[a](#part${i})`)];
  const text = lines.join('\n');
  // Its missing pictures keep the preview busy a while on a loaded machine.
  const result = await checkArticle(text, 90000);
  const listed = (kind) => result.findings.filter((f) => f.kind === kind).length;
  assert.deepEqual([listed('image-local'), listed('link-external'), listed('link-anchor')], [100, 100, 100]);
  assert.deepEqual(result.findings.filter((f) => f.kind === 'more').map((f) => [f.of, f.count, f.line]),
    [['image-local', 50, 102], ['link-external', 200, 153], ['link-anchor', 20, 255]]);
  assert.equal(result.findingCount, 150 + 300 + 120);
  assert.match((await statusShown()).text, / · 570 项提示$/);
  await openPanel();
  const more = await driver.findElements({ css: '#preflightFindings .preflight-more' });
  assert.equal(more.length, 3);
  assert.match(await more[0].getText(), /另有 50 处本地图片未列出/);
  assert.equal((await driver.findElements({ css: '#preflightFindings .preflight-finding' })).length, 303);
  await more[2].click();
  assert.deepEqual(await editor().execute('const c = editor.getCursor(); return [c.line, c.ch]'), [255, 0]);
  await driver.findElement({ id: 'preflightClose' }).click();
  // The status follows the next edit of the article.
  await checkArticle(`${text}\n\n[b](#more)`);
  assert.match((await statusShown()).text, / · 571 项提示$/);
});

test('a copy too long to parse at once is measured by a scan of its text, to the same figures', async () => {
  const text = ['# 标题', '', chinese(300), '', formulas(3), '', '```js', 'let a = "<b>&amp;</b>";', '```', '',
    '| a | b |', '| - | - |', '| 中 | &lt; |', '', '> quote with **bold** & <span>span</span>'].join('\n');
  await checkArticle(text);
  const [parsed, scanned] = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const preview = frameWindow('rightFrame');
    preview.getContentForGzh().then(async (html) => done([
      (await checkCopy(html, arguments[0], preview.document)).figures,
      (await checkCopy(html, arguments[0], preview.document, undefined, 0)).figures,
    ]));`, text);
  assert.deepEqual(scanned, parsed);
});

test('the status shows only while the platform is WeChat', async () => {
  await checkArticle('# 标题\n\n正文');
  await driver.findElement({ id: 'zhihu-button' }).click();
  await waitFor(async () => (await statusShown()).hidden, 10000, 'the status to hide');
  await driver.findElement({ id: 'gzh-button' }).click();
  await waitFor(async () => !(await statusShown()).hidden, 10000, 'the status back on WeChat');
});

test('uploading every image replaces the addresses in one undoable edit and reports each failure', async () => {
  await storeImageHost({ accessToken: 'STORED', expireTime: Date.now() + 600000 });
  wechat.failUploadsOf((name) => name === 'fail.png');
  // A picture beside the article's Markdown file, as if the file had been opened.
  const folder = fs.mkdtempSync(path.join(app.runDir, 'article-'));
  fs.mkdirSync(path.join(folder, 'pics'));
  fs.writeFileSync(path.join(folder, 'pics', 'local.png'), png);
  await driver.executeScript('setArticleFolder(arguments[0])', folder);
  const host = images.url;
  const original = [
    '---', 'title: T', '---',
    `![a](${host}/a.png) text ![again](${host}/a.png)`,
    '![cdn](https://mmbiz.qpic.cn/keep/0)',
    `![bad](${host}/fail.png)`,
    `![inline](data:image/png;base64,${png.toString('base64')})`,
    `![gone](${host}/notfound.png)`,
    '![here](pics/local.png)',
    '![lost](pics/missing.png)',
    '![photo][p]',
    '',
    `[p]: ${host}/photo`,
  ].join('\n');
  await checkArticle(original);
  await openPanel();
  await driver.findElement({ id: 'uploadAllImagesButton' }).click();
  const report = await waitFor(() => app.messages().find((m) => m.title === '上传全部图片'), 20000, 'the report');

  // a.png once, fail.png refused, the inline and local images, the reference-style photo; no CDN image.
  assert.deepEqual(wechat.requests.map((r) => r.parts[0].fileName),
    ['a.png', 'fail.png', 'image.png', 'local.png', 'photo.png']);
  assert.deepEqual(wechat.requests[3].parts[0].bytes, png);
  assert.deepEqual(imageRequests.sort(), ['/a.png', '/fail.png', '/notfound.png', '/photo']);
  const cdn = (n) => `https://mmbiz.qpic.cn/mmbiz_png/${n}/0`;
  assert.equal(await editorText(), [
    '---', 'title: T', '---',
    `![a](${cdn(1)}) text ![again](${cdn(1)})`,
    '![cdn](https://mmbiz.qpic.cn/keep/0)',
    `![bad](${host}/fail.png)`,
    `![inline](${cdn(3)})`,
    `![gone](${host}/notfound.png)`,
    `![here](${cdn(4)})`,
    '![lost](pics/missing.png)',
    '![photo][p]',
    '',
    `[p]: ${cdn(5)}`,
  ].join('\n'));
  const lines = report.text.split('\n');
  assert.deepEqual(lines.slice(0, 3), [
    '3 张图片上传失败：',
    `第 6 行 ${host}/fail.png：上传失败，错误码：40009，错误信息：invalid image size for fail.png`,
    `第 8 行 ${host}/notfound.png：下载失败：HTTP 404`,
  ]);
  assert.match(lines[3], /^第 10 行 pics\/missing\.png：读取失败：HTTP \d+$/);
  assert.equal(await driver.executeScript('return document.getElementById("uploadAllProgress").textContent'),
    '已上传 4 / 7');

  await editor().execute('editor.undo()');
  assert.equal(await editorText(), original);
  await driver.executeScript('setArticleFolder(null)');
  await driver.findElement({ id: 'preflightClose' }).click();
});

test('cancelling stops after the upload under way and keeps what was done as one undoable edit', async () => {
  await storeImageHost({ accessToken: 'STORED', expireTime: Date.now() + 600000 });
  const host = images.url;
  const original = ['# T', '', `![1](${host}/one.png)`, `![2](${host}/held.png)`, `![3](${host}/three.png)`,
    `![4](${host}/four.png) ![1 again](${host}/one.png)`].join('\n');
  await checkArticle(original);
  await openPanel();
  const cancel = () => driver.findElement({ id: 'uploadAllCancelButton' });
  assert.equal(await cancel().isDisplayed(), false);
  holdDownloads();
  const messagesBefore = app.messages().length;
  await driver.findElement({ id: 'uploadAllImagesButton' }).click();
  await waitFor(() => imageRequests.includes('/held.png'), 10000, 'the second download');
  assert.equal(await cancel().isDisplayed(), true);
  await cancel().click();
  releaseHeld();
  const progress = () => driver.executeScript('return document.getElementById("uploadAllProgress").textContent');
  await waitFor(async () => (await progress()).startsWith('已取消'), 10000, 'the run to stop');
  assert.equal(await progress(), '已取消，已上传 2 / 4');
  assert.deepEqual(imageRequests, ['/one.png', '/held.png']);
  assert.deepEqual(wechat.requests.map((r) => r.parts[0].fileName), ['one.png', 'held.png']);
  const cdn = (n) => `https://mmbiz.qpic.cn/mmbiz_png/${n}/0`;
  assert.equal(await editorText(), ['# T', '', `![1](${cdn(1)})`, `![2](${cdn(2)})`, `![3](${host}/three.png)`,
    `![4](${host}/four.png) ![1 again](${cdn(1)})`].join('\n'));
  assert.equal(await cancel().isDisplayed(), false);
  assert.equal(await driver.findElement({ id: 'uploadAllImagesButton' }).isEnabled(), true);
  assert.deepEqual(app.messages().slice(messagesBefore), []);

  // One undo, with the keyboard in the editor, takes back every replacement.
  await editor().execute('editor.focus()');
  await editor().within(async () => {
    await driver.actions().keyDown('\uE009').sendKeys('z').keyUp('\uE009').perform();
  });
  assert.equal(await editorText(), original);
  await driver.findElement({ id: 'preflightClose' }).click();
});

test('an upload answer whose address is not a plain web address is reported, and not written in', async () => {
  await storeImageHost({ accessToken: 'STORED', expireTime: Date.now() + 600000 });
  wechat.answerUploadWith({ url: 'http://evil.test/x.png)\n\n<img src=x onerror=alert(1)>' });
  const text = `# T\n\n![a](${images.url}/a.png)`;
  await checkArticle(text);
  const before = app.messages().length;
  await openPanel();
  await driver.findElement({ id: 'uploadAllImagesButton' }).click();
  const report = await waitFor(() => app.messages().slice(before).find((m) => m.title === '上传全部图片'), 10000, 'the report');
  assert.equal(report.text, `1 张图片上传失败：\n第 3 行 ${images.url}/a.png：上传失败，图床返回的图片地址含有空白、控制字符或 < > "：`
    + '"http://evil.test/x.png)\\n\\n<img src=x onerror=alert(1)>"');
  assert.equal(await editorText(), text);
  await driver.findElement({ id: 'preflightClose' }).click();
});

test('with the image host switched off nothing is sent or changed, and the message says how to enable it', async () => {
  await storeImageHost({ isEnabled: false });
  const text = `# T\n\n![a](${images.url}/a.png)`;
  await checkArticle(text);
  const before = app.messages().length;
  await openPanel();
  await driver.findElement({ id: 'uploadAllImagesButton' }).click();
  const message = await waitFor(() => app.messages()[before], 10000, 'the message');
  assert.match(message.text, /^未启用图床，文章没有改动。请在“设置 → 图床设置 → 公众号图床”中打开开关/);
  assert.equal(await editorText(), text);
  assert.deepEqual(wechat.requests, []);
  assert.deepEqual(imageRequests, []);
  await driver.findElement({ id: 'preflightClose' }).click();
});
