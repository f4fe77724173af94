// Publishing to the draft box through a loopback stand-in for WeChat's API, which refuses
// what the real one documents it refuses: an article with a local PNG, a local WebP, a
// 3 MB JPEG, a web picture and a formula becomes one draft whose content is the WeChat
// copy with WeChat's image addresses; later publishes update it, or make a new one when
// it has left the draft box; failures end with a sentence and leave the text as it was.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { frame, startLoopbackServer, waitFor } from '../support/program.mjs';
import { endWithWechat, launchWithWechat, pictureFormat, storeImageHost, testAppSecret, wechatRules } from '../support/wechat-server.mjs';
import { editorText } from '../support/workbench.mjs';
import { closeDraftDialog, confirmDraftPublish, draftDialogState, openDraftDialog, publishThroughDialog } from '../support/draft-dialog.mjs';

let session;
let app;
let driver;
let wechat;
let pictures;
let root;
let articlePath;
let articleText;
const files = {};

// Pictures made by ImageMagick (a dependency of the test set-up): a 3 MB JPEG of noise
// cannot be made to fit by a lower quality alone.
function makePicture(name, ...args) {
  const file = path.join(root, name);
  execFileSync('convert', [...args, file]);
  files[name] = fs.readFileSync(file);
  return file;
}

before(async () => {
  session = await launchWithWechat();
  ({ app, wechat } = session);
  driver = app.driver;
  root = fs.mkdtempSync(path.join(app.runDir, 'article-'));
  makePicture('pic.png', '-size', '40x30', 'gradient:red-blue');
  makePicture('anim.webp', '-size', '48x32', 'gradient:green-yellow');
  makePicture('big.jpg', '-size', '1600x1300', 'xc:', '+noise', 'Random', '-quality', '95');
  makePicture('cover.png', '-size', '90x50', 'gradient:orange-purple');
  const web = fs.readFileSync(makePicture('web.jpg', '-size', '30x20', 'gradient:gray-white'));
  assert.ok(files['big.jpg'].length > 2500000, `big.jpg is ${files['big.jpg'].length} bytes`);
  // Web pictures, and answers that only claim to be pictures or never come.
  pictures = await startLoopbackServer((request, response) => {
    const claimed = { '/text.png': ['image/png', 'not a picture at all'], '/header.gif': ['image/gif', 'GIF89a已保存'] };
    if (request.url === '/slow.jpg') return;
    const [type, body] = claimed[request.url] ?? ['image/jpeg', web];
    response.writeHead(200, { 'Content-Type': type });
    response.end(body);
  });
  articlePath = path.join(root, 'article.md');
  articleText = [
    '---',
    'title: 草稿箱里的文章',
    'author: 写作者',
    'description: 一篇从 Markdown 直接进入草稿箱的文章',
    'source: https://example.com/original',
    'cover: cover.png',
    '---',
    '',
    '第一段文字。',
    '',
    '![png](pic.png)',
    '',
    '![webp](anim.webp)',
    '',
    '![big](big.jpg)',
    '',
    `![web](${pictures.url}/photo.jpg)`,
    '',
    '$$E = mc^2$$',
    '',
    '最后一段。',
    '',
  ].join('\n');
  fs.writeFileSync(articlePath, articleText);
  await storeImageHost(driver, { accessToken: '', expireTime: 0, isEnabled: false });
  await driver.executeScript('draftCallTimeoutMs = 5000');
  app.setDialogs([{ path: articlePath }]);
  await driver.executeScript('openMarkdownFile()');
  await waitFor(async () => (await editorText(driver)) === articleText, 5000, 'the file in the editor');
  await waitFor(() => frame(driver, 'rightFrame').execute(
    'return document.querySelectorAll("#tavrin mjx-container").length === 1 && document.querySelectorAll("#tavrin img").length === 4'),
  15000, 'the article in the preview');
});

after(async () => {
  await endWithWechat(session);
  await pictures?.close();
});

const dialogState = () => draftDialogState(driver);
const openDialog = () => openDraftDialog(driver);
const closeDialog = () => closeDraftDialog(driver);
const publish = () => publishThroughDialog(driver);

const paths = () => wechat.requests.map((request) => request.path);
const copyForWechat = () => frame(driver, 'rightFrame').executeAsync(
  'const done = arguments[arguments.length - 1]; getContentForGzh().then(done, (e) => done(String(e)));');

// The copy's image addresses in order, and the copy with each replaced by the next of `addresses`.
function sourcesOf(html) {
  return [...html.matchAll(/<img\b[^>]*?\ssrc="([^"]*)"/g)].map((match) => match[1]);
}
function withSources(html, addresses) {
  let i = 0;
  return html.replace(/(<img\b[^>]*?\ssrc=)"[^"]*"/g, (whole, before) => `${before}"${addresses[i++]}"`);
}

test('the article becomes one draft: the WeChat copy with WeChat image addresses, its fields and its cover', async () => {
  wechat.reset();
  const shown = await openDialog();
  assert.equal(shown.title, '草稿箱里的文章');
  assert.equal(shown.author, '写作者');
  assert.equal(shown.digest, '一篇从 Markdown 直接进入草稿箱的文章');
  assert.equal(shown.source, 'https://example.com/original');
  assert.equal(shown.cover, 'cover.png');
  assert.equal(shown.titleCount, '7 / 32 字');
  assert.deepEqual(shown.problems, []);
  assert.equal(shown.confirmDisabled, false);
  await waitFor(async () => (await dialogState()).coverShown === 90, 5000, 'the cover picture');
  await closeDialog();

  const state = await publish();
  assert.equal(state.result, '已保存到公众号草稿箱', JSON.stringify(state));
  assert.equal(wechat.drafts.size, 1);
  const [[mediaId, draft]] = [...wechat.drafts];
  assert.equal(mediaId, 'DRAFT-1');
  assert.equal(draft.title, '草稿箱里的文章');
  assert.equal(draft.author, '写作者');
  assert.equal(draft.digest, '一篇从 Markdown 直接进入草稿箱的文章');
  assert.equal(draft.content_source_url, 'https://example.com/original');
  assert.equal(draft.need_open_comment, 0);

  const copy = await copyForWechat();
  const copied = sourcesOf(copy);
  assert.deepEqual(copied.map((src) => src.replace(/^.*\//, '')), ['pic.png', 'anim.webp', 'big.jpg', 'photo.jpg']);
  const sent = sourcesOf(draft.content);
  assert.equal(sent.length, 4);
  assert.ok(sent.every((src) => /^https?:\/\/mmbiz\.qpic\.cn\//.test(src)), sent.join(' '));
  assert.equal(draft.content, withSources(copy, sent));
  assert.match(draft.content, /<svg/);

  const bodyUploads = wechat.requests.filter((request) => request.path === '/cgi-bin/media/uploadimg');
  assert.equal(bodyUploads.length, 4);
  for (const upload of bodyUploads) {
    const [part] = upload.parts;
    assert.ok(['jpeg', 'png'].includes(pictureFormat(part.bytes)) && part.bytes.length < wechatRules.bodyImageBytes);
  }
  // A PNG that fits goes as it is.
  assert.ok(bodyUploads.some((upload) => upload.parts[0].bytes.equals(files['pic.png'])));
  const covers = wechat.requests.filter((request) => request.path === '/cgi-bin/material/add_material');
  assert.equal(covers.length, 1);
  assert.ok(covers[0].parts[0].bytes.equals(files['cover.png']));
  assert.equal(draft.thumb_media_id, 'M1');
  assert.equal(await editorText(driver), articleText);
});

test('publishing again updates the same draft and uploads nothing; a draft gone from the box is made anew', async () => {
  wechat.requests.length = 0;
  const again = await publish();
  assert.match(again.result, /^已保存到公众号草稿箱 已更新上次保存的草稿/);
  assert.deepEqual(paths(), ['/cgi-bin/draft/update']);
  assert.equal(wechat.drafts.size, 1);

  wechat.forgetDrafts();
  wechat.requests.length = 0;
  const anew = await publish();
  assert.match(anew.result, /已不在草稿箱中.*新建了一篇草稿/);
  assert.deepEqual(paths(), ['/cgi-bin/draft/update', '/cgi-bin/draft/add']);
  assert.deepEqual([...wechat.drafts.keys()], ['DRAFT-2']);
  assert.equal(await editorText(driver), articleText);
});

test('a token revoked by another tool is fetched again once, and the call repeated', async () => {
  wechat.requests.length = 0;
  wechat.revokeToken();
  const state = await publish();
  assert.match(state.result, /^已保存到公众号草稿箱/, JSON.stringify(state));
  assert.deepEqual(paths(), ['/cgi-bin/draft/update', '/cgi-bin/token', '/cgi-bin/draft/update']);
});

test('a draft added after its time-out is found by the next publish and updated, not added twice', async () => {
  wechat.forgetDrafts();
  wechat.answerLateTo('/cgi-bin/draft/add', 7000);
  const late = await publish();
  assert.match(late.progress, /^发布失败：.*没有回答/);
  wechat.answerLateTo('/cgi-bin/draft/add', 0);
  assert.equal(wechat.drafts.size, 1);
  wechat.requests.length = 0;
  const again = await publish();
  assert.match(again.result ?? '', /^已保存到公众号草稿箱 已更新上次保存的草稿/, JSON.stringify(again));
  assert.deepEqual(paths(), ['/cgi-bin/draft/batchget', '/cgi-bin/draft/update']);
  assert.equal(wechat.drafts.size, 1);
});

test('an image address WeChat answers with is checked before it is kept; a kept one WeChat refuses is uploaded again once', async () => {
  wechat.answerOnceWith('/cgi-bin/media/uploadimg', { url: 'javascript:alert(1)' });
  makePicture('fresh.png', '-size', '20x20', 'gradient:blue-black');
  const withNew = `${articleText}\n![fresh](fresh.png)\n`;
  await frame(driver, 'leftFrame').execute('setContent(arguments[0])', withNew);
  await waitFor(async () => (await editorText(driver)) === withNew, 5000, 'the new text');
  const refused = await publish();
  assert.match(refused.progress, /^发布失败：上传失败，图床返回的图片地址不是 http 或 https 地址/);

  wechat.forgetBodyImages();
  wechat.requests.length = 0;
  const state = await publish();
  assert.match(state.result ?? '', /^已保存到公众号草稿箱/, JSON.stringify(state));
  assert.deepEqual(paths().filter((p) => p.startsWith('/cgi-bin/draft/')), ['/cgi-bin/draft/update', '/cgi-bin/draft/update']);
  // fresh.png once, and the four kept pictures again.
  assert.equal(paths().filter((p) => p === '/cgi-bin/media/uploadimg').length, 5);
  const draft = [...wechat.drafts.values()].at(-1);
  assert.ok(sourcesOf(draft.content).every((src) => /^https:\/\/mmbiz\.qpic\.cn\//.test(src)), draft.content);

  await frame(driver, 'leftFrame').execute('setContent(arguments[0])', articleText);
  await waitFor(async () => (await editorText(driver)) === articleText, 5000, 'the article again');
});

test('an SVG picture is drawn into a PNG; a picture that cannot be read fails the publish with its line', async () => {
  fs.writeFileSync(path.join(root, 'shape.svg'),
    '<svg xmlns="http://www.w3.org/2000/svg" width="60" height="40"><rect width="60" height="40" fill="teal"/></svg>');
  fs.writeFileSync(path.join(root, 'broken.png'), 'not a picture at all');
  const withSvg = `# 矢量图\n\n![v](shape.svg)\n`;
  await frame(driver, 'leftFrame').execute('setContent(arguments[0])', withSvg);
  await waitFor(async () => (await editorText(driver)) === withSvg, 5000, 'the new text');
  wechat.requests.length = 0;
  const drawn = await publish();
  assert.match(drawn.result ?? '', /^已保存到公众号草稿箱/, JSON.stringify(drawn));
  const [upload] = wechat.requests.filter((request) => request.path === '/cgi-bin/media/uploadimg');
  assert.equal(pictureFormat(upload.parts[0].bytes), 'png');

  const withBroken = `# 坏图\n\n![ok](pic.png)\n\n![bad](broken.png)\n`;
  await frame(driver, 'leftFrame').execute('setContent(arguments[0])', withBroken);
  await waitFor(async () => (await editorText(driver)) === withBroken, 5000, 'the new text');
  const failed = await publish();
  assert.match(failed.progress, /^发布失败：第 5 行的图片 broken\.png 无法读取：这个文件不是可以读取的图片（HTTP 4\d\d）$/);
  assert.equal(await editorText(driver), withBroken);

  await frame(driver, 'leftFrame').execute('setContent(arguments[0])', articleText);
  await waitFor(async () => (await editorText(driver)) === articleText, 5000, 'the article again');
});

test('a diagram goes into the draft as the copy\'s own drawing, with nothing WeChat strips', async () => {
  const withDiagram = '# 图表\n\n![ok](pic.png)\n\n```mermaid\nflowchart LR\n  A[写作] --> B[发布]\n```\n';
  await frame(driver, 'leftFrame').execute('setContent(arguments[0])', withDiagram);
  await waitFor(async () => (await editorText(driver)) === withDiagram, 5000, 'the new text');
  await waitFor(() => frame(driver, 'rightFrame').execute('return document.querySelectorAll("#tavrin .mermaid-diagram svg").length === 1'),
    30000, 'the drawn diagram');
  wechat.requests.length = 0;
  const state = await publish();
  assert.match(state.result ?? '', /^已保存到公众号草稿箱/, JSON.stringify(state));
  const draft = [...wechat.drafts.values()].at(-1);
  const copy = await copyForWechat();
  assert.equal(draft.content, withSources(copy, sourcesOf(draft.content)));
  assert.match(draft.content, /<section[^>]*><svg[^>]*\swidth="\d+(?:\.\d+)?(?:px)?"/);
  assert.ok(draft.content.includes('写作') && draft.content.includes('发布'));
  assert.ok(draft.content.includes('data-arrowhead'));
  assert.doesNotMatch(draft.content, /<(?:foreignObject|style|defs|marker|use|clipPath)\b|url\(#/);
  assert.equal(await editorText(driver), withDiagram);

  await frame(driver, 'leftFrame').execute('setContent(arguments[0])', articleText);
  await waitFor(async () => (await editorText(driver)) === articleText, 5000, 'the article again');
});

test('a computer off the IP allow-list is told its address and where to add it', async () => {
  await storeImageHost(driver, { accessToken: '', expireTime: 0, isEnabled: false });
  wechat.answerOnceWith('/cgi-bin/token',
    { errcode: 40164, errmsg: 'invalid ip 203.0.113.9 ipv6 ::ffff:203.0.113.9, not in whitelist rid: 1' });
  const state = await publish();
  assert.match(state.progress, /^发布失败：这台电脑的 IP 地址 203\.0\.113\.9 不在公众号的 IP 白名单中.*IP白名单.*错误码：40164/);
  assert.equal(await editorText(driver), articleText);
});

test('without the AppID and AppSecret the publish says where to fill them in and sends nothing', async () => {
  await storeImageHost(driver, { appId: '', appSecret: '', accessToken: '', expireTime: 0, isEnabled: false });
  wechat.requests.length = 0;
  const state = await publish();
  assert.match(state.progress, /^发布失败：请先在“设置 → 图床设置 → 公众号图床”中填写公众号的 AppID 和 AppSecret/);
  assert.deepEqual(paths(), []);
  await storeImageHost(driver, { accessToken: '', expireTime: 0, isEnabled: false });
});

test('a server that never answers ends the publish with a message', async () => {
  wechat.neverAnswer('/cgi-bin/draft/update');
  const state = await publish();
  assert.match(state.progress, /^发布失败：.*没有回答/);
  assert.equal(await editorText(driver), articleText);
});

for (const { name, text, problem } of [
  { name: 'no cover', text: '# 没有图片的文章\n\n只有文字。\n', problem: /^文章没有封面：请在开头的 front matter 中写 cover:/ },
  { name: 'a title too long', text: `---\ntitle: ${'长'.repeat(33)}\ncover: https://example.com/a.png\n---\n\n正文。\n`, problem: /^标题有 33 字，公众号最多 32 字/ },
]) {
  test(`an article with ${name} is refused with a sentence that says why`, async () => {
    await frame(driver, 'leftFrame').execute('setContent(arguments[0])', text);
    await waitFor(async () => (await editorText(driver)) === text, 5000, 'the new text');
    wechat.requests.length = 0;
    const state = await openDialog();
    assert.equal(state.problems.length, 1, JSON.stringify(state.problems));
    assert.match(state.problems[0], problem);
    assert.equal(state.confirmDisabled, true);
    await closeDialog();
    assert.deepEqual(paths(), []);
    assert.equal(await editorText(driver), text);
  });
}

test('after all these publishes the secrets appear neither in local storage nor in the program output', async () => {
  const storage = await driver.executeScript('return JSON.stringify(Object.assign({}, localStorage))');
  const issued = Array.from({ length: wechat.tokensIssued }, (_, i) => `TOKEN-${i + 1}`);
  assert.ok(issued.length >= 2, issued.join());
  for (const secret of [testAppSecret, ...issued]) {
    assert.ok(!storage.includes(secret), `local storage holds ${secret}`);
    assert.ok(!app.log().includes(secret), `program output holds ${secret}`);
  }
});

test('"打开公众号后台" opens the account\'s web console in the system browser', async () => {
  await openDialog();
  await driver.executeScript('document.getElementById("draftConsoleButton").click()');
  await waitFor(() => app.launches().some((launch) => launch.uri === 'https://mp.weixin.qq.com/'), 5000, 'the console to open');
  await closeDialog();
});

test('the button is there only while WeChat is the platform', async () => {
  const shown = () => driver.executeScript('return getComputedStyle(document.getElementById("draftPublishButton")).display !== "none"');
  assert.equal(await shown(), true);
  await driver.executeScript('return changePlatform("zhihu")');
  assert.equal(await shown(), false);
  await driver.executeScript('return changePlatform("gzh")');
  assert.equal(await shown(), true);
});

async function showText(text) {
  await frame(driver, 'leftFrame').execute('setContent(arguments[0])', text);
  await waitFor(async () => (await editorText(driver)) === text, 5000, 'the new text');
}

test('the dialog lists every picture to upload with a small picture, and marks hidden, outside and web ones', async () => {
  fs.mkdirSync(path.join(root, '..', 'elsewhere'), { recursive: true });
  const outside = path.join(root, '..', 'elsewhere', 'private.png');
  fs.copyFileSync(path.join(root, 'pic.png'), outside);
  const text = [
    '# 图片清单', '', '![shown](pic.png)', '', `![web](${pictures.url}/photo.jpg)`, '',
    '<img src="anim.webp" style="display:none">', '',
    `<p style="display:none"><img src="big.jpg"></p>`, '',
    `<img src="${outside}" width="1" height="1" style="opacity:0">`, '',
  ].join('\n');
  await showText(text);
  await waitFor(() => frame(driver, 'rightFrame').execute('return document.querySelectorAll("#tavrin img").length === 5'), 15000, 'the preview');
  await openDialog();
  await waitFor(async () => (await dialogState()).pictures.length > 0, 10000, 'the listed pictures');
  // The small pictures load on their own.
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const state = await dialogState();
  assert.equal(state.pictures.length, 5, JSON.stringify(state.pictures));
  assert.ok(state.pictures.every((picture) => picture.thumbnail > 0), JSON.stringify(state.pictures));
  // Each by its line; the first picture is also the cover.
  const marks = Object.fromEntries(state.pictures.map((picture) => [picture.where, picture.marks]));
  assert.deepEqual(marks, {
    '第 3 行，封面': [], '第 5 行': ['来自网络'], '第 7 行': ['在文章中不可见'], '第 9 行': ['在文章中不可见'],
    '第 11 行': ['在文章中不可见', '不在文章所在的文件夹中'],
  });
  assert.equal(state.pictures[0].address, 'pic.png');
  await closeDialog();
  await showText(articleText);
});

test('only what decodes as a picture is uploaded: text called a PNG, a GIF header over text', async () => {
  for (const [text, line] of [
    [`# 假图\n\n![fake](${pictures.url}/text.png)\n`, /^发布失败：第 3 行的图片 .*text\.png 无法转成公众号接受的图片：无法解码这种图片/],
    [`---\ntitle: 假封面\ncover: ${pictures.url}/header.gif\n---\n\n正文。\n`, /^发布失败：封面图片 .*header\.gif 无法转成公众号接受的图片：无法解码这种图片/],
  ]) {
    await showText(text);
    wechat.requests.length = 0;
    const state = await publish();
    assert.match(state.progress, line);
    assert.deepEqual(paths().filter((p) => p !== '/cgi-bin/token'), []);
  }
  await showText(articleText);
});

test('a web picture gets the time of one call; "取消" stops the publish before its next step', async () => {
  await showText(`# 慢图\n\n![slow](${pictures.url}/slow.jpg)\n`);
  const slow = await publish();
  assert.match(slow.progress, /^发布失败：第 3 行的图片 .*slow\.jpg 无法读取：网站在 5 秒内没有发完这张图片$/);

  await showText(`# 取消\n\n![slow](${pictures.url}/slow.jpg)\n\n![ok](pic.png)\n`);
  wechat.requests.length = 0;
  await openDialog();
  await driver.executeScript('document.getElementById("draftConfirmButton").click()');
  await waitFor(async () => (await dialogState()).progress.startsWith('上传图片'), 5000, 'the uploads to start');
  assert.equal(await driver.executeScript('return document.getElementById("draftCancelButton").disabled'), false);
  await driver.executeScript('document.getElementById("draftCancelButton").click()');
  await waitFor(async () => (await dialogState()).progress.startsWith('已取消发布'), 10000, 'the publish to stop');
  assert.ok(!paths().some((p) => p.startsWith('/cgi-bin/draft/') || p === '/cgi-bin/material/add_material'), paths().join());
  await showText(articleText);
});

test('articles without a file keep drafts of their own whatever their titles; the dialog names the draft it will replace', async () => {
  const unsaved = (body) => `---\ntitle: 同名文章\ncover: ${pictures.url}/photo.jpg\n---\n\n${body}\n`;
  const openUnsaved = async (text) => {
    await driver.executeScript('messageHandlers.onOpenDroppedFile.handle({ text: arguments[0] })', text);
    await waitFor(async () => (await editorText(driver)) === text, 5000, 'the article without a file');
  };
  await openUnsaved(unsaved('第一篇。'));
  const first = await publish();
  assert.match(first.result ?? '', /^已保存到公众号草稿箱$/, JSON.stringify(first));
  const shown = await openDialog();
  const target = shown.target ?? (await waitFor(async () => (await dialogState()).target, 5000, 'the draft to replace'));
  assert.match(target, /^将替换上次保存的草稿《同名文章》（\d{4}-\d\d-\d\d \d\d:\d\d 保存）$/);
  await closeDialog();

  const count = wechat.drafts.size;
  await openUnsaved(unsaved('第二篇，同一个标题。'));
  wechat.requests.length = 0;
  const second = await publish();
  assert.match(second.result ?? '', /^已保存到公众号草稿箱$/, JSON.stringify(second));
  assert.equal(wechat.drafts.size, count + 1);
  assert.ok(paths().includes('/cgi-bin/draft/add') && !paths().includes('/cgi-bin/draft/update'), paths().join());
  const texts = [...wechat.drafts.values()].map((draft) => draft.content);
  assert.ok(texts.some((c) => c.includes('第一篇')) && texts.some((c) => c.includes('第二篇')));

  // "另存为新草稿" keeps the draft shown and makes another.
  await openDialog();
  await waitFor(async () => (await dialogState()).target, 5000, 'the draft to replace');
  await driver.executeScript('document.getElementById("draftAsNew").click()');
  const { state } = await confirmDraftPublish(driver);
  assert.match(state.result ?? '', /^已保存到公众号草稿箱$/, JSON.stringify(state));
  await closeDialog();
  assert.equal(wechat.drafts.size, count + 2);
});
