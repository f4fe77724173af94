// Pictures on the user's disk: an opened Markdown file shows the images it names by
// relative, nested, "../", absolute and file:// paths; files that are not images
// (also when reached through a symbolic link) are refused; the folder survives a restart.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { frame, launch, waitFor } from '../support/program.mjs';
import { encodePng } from '../support/png.mjs';
import { inPreview, waitForPreviewReady } from '../support/preview-driver.mjs';
import { closeAndRestart, editorText, waitForArticle } from '../support/workbench.mjs';

// A PNG `width` pixels wide and one high, so each file is known by its width.
function png(width) {
  return encodePng(width, 1, () => Buffer.alloc(width * 4, 0x80));
}

const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="9" height="4"><script>parent.svgRan = true</script>'
  + '<rect width="9" height="4" fill="red"/></svg>';

let app;
let driver;
let root;
let articlePath;
let absoluteImage;
let secretPath;

// Expected natural width by alt text; 0 means shown as missing.
const expected = {
  relative: 2, nested: 3, up: 4, absolute: 5, fileAddress: 5, spaced: 6, vector: 9,
  missing: 0, notImage: 0, escape: 0, disguised: 0,
};

function writeFixture() {
  root = fs.mkdtempSync(path.join(app.runDir, 'disk-'));
  const notes = path.join(root, 'notes');
  const write = (relative, data) => {
    const file = path.join(root, relative);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, data);
    return file;
  };
  write('notes/assets/figure.png', png(2));
  write('notes/assets/deep/inner.png', png(3));
  write('img/up.png', png(4));
  absoluteImage = write('elsewhere/abs.png', png(5));
  write('notes/my pictures/图 1.png', png(6));
  write('notes/pic.svg', svg);
  secretPath = write('private/secret.txt', 'password=hunter2\n');
  write('notes/disguised.png', 'not a picture at all\n');
  fs.symlinkSync(secretPath, path.join(notes, 'escape.png'));
  articlePath = write('notes/article.md', [
    '# Local pictures',
    '![relative](./assets/figure.png)',
    '![nested](assets/deep/inner.png)',
    '![up](../img/up.png)',
    `![absolute](${absoluteImage})`,
    `![fileAddress](file://${absoluteImage})`,
    '![spaced](<my pictures/图 1.png>)',
    '![vector](pic.svg)',
    '![missing](./assets/none.png)',
    '![notImage](../private/secret.txt)',
    '![escape](escape.png)',
    '![disguised](disguised.png)',
  ].join('\n\n'));
}

// Natural width of each image of the preview by alt text, once all have settled.
function previewImageWidths() {
  return waitFor(() => inPreview(driver).execute(`
    const images = [...document.querySelectorAll('#tavrin img')];
    if (images.length === 0 || !images.every((image) => image.complete)) return null;
    return Object.fromEntries(images.map((image) => [image.alt, image.naturalWidth]));`), 10000, 'the images');
}

async function openArticle() {
  app.setDialogs([{ path: articlePath }]);
  await driver.executeScript('openMarkdownFile()');
  const text = fs.readFileSync(articlePath, 'utf8');
  await waitFor(async () => (await editorText(driver)) === text, 5000, 'the file in the editor');
}

// What the host answers for a path: status, content type and policy.
function fetchLocal(file) {
  return driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    fetch(localImageUrl(arguments[0], location.origin)).then(
      (r) => done({ status: r.status, type: r.headers.get('content-type'), policy: r.headers.get('content-security-policy') }),
      (e) => done({ error: String(e) }));`, file);
}

before(async () => {
  app = await launch();
  driver = app.driver;
  writeFixture();
  await waitForArticle(driver);
  await waitForPreviewReady(driver);
});

after(() => app?.quit());

test('an opened file shows its relative, nested, "../", absolute and file:// images; others are missing', async () => {
  await openArticle();
  assert.deepEqual(await previewImageWidths(), expected);
  assert.equal(await driver.executeScript('return localStorage.getItem("lastArticleFolder")'), path.dirname(articlePath));
  // The article's HTML keeps each address as written.
  const written = await inPreview(driver).execute(
    'return document.querySelector("#tavrin img[alt=up]").getAttribute("data-local-src")');
  assert.equal(written, '../img/up.png');
});

test('the host serves image files only, whatever path is asked for', async () => {
  const served = await fetchLocal(absoluteImage);
  assert.equal(served.status, 200);
  assert.equal(served.type, 'image/png');
  assert.match(served.policy, /sandbox/);
  assert.equal((await fetchLocal(path.join(root, 'notes/pic.svg'))).type, 'image/svg+xml');
  for (const [file, status] of [
    [secretPath, 403],
    [path.join(root, 'notes/escape.png'), 403],
    [path.join(root, 'notes/disguised.png'), 403],
    [path.join(root, 'notes'), 403],
    [path.join(root, 'notes/nothing.png'), 404],
    ['/etc/passwd', 403],
  ]) {
    assert.equal((await fetchLocal(file)).status, status, file);
  }
  // Shown as an image, the SVG's script never runs; opened as a page, it is not opened at all.
  assert.equal(await inPreview(driver).execute('return window.svgRan === true'), false);
  const opened = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const frame = document.createElement('iframe');
    frame.src = localImageUrl(arguments[0], location.origin);
    document.body.append(frame);
    setTimeout(() => {
      let href;
      try { href = frame.contentWindow.location.href; } catch (error) { href = 'unreachable'; }
      frame.remove();
      done({ href, ran: window.svgRan === true });
    }, 500);`, path.join(root, 'notes/pic.svg'));
  assert.equal(opened.ran, false);
  assert.equal(opened.href, 'about:blank');
});

test('copies carry local images as data addresses or, for WeChat, as file addresses', async () => {
  const copies = await inPreview(driver).executeAsync(`
    const done = arguments[arguments.length - 1];
    Promise.all([getContentForGzh(), getContent(), getContentWithMathImg()])
      .then(([gzh, toutiao, zhihu]) => done({ toutiao, zhihu, gzh }),
      (error) => done({ error: String(error) }));`);
  const sources = (html) => [...html.matchAll(/<img[^>]*?src="([^"]*)"[^>]*?alt="(\w+)"|<img[^>]*?alt="(\w+)"[^>]*?src="([^"]*)"/g)]
    .map((m) => [m[2] ?? m[3], m[1] ?? m[4]]);
  for (const name of ['toutiao', 'zhihu']) {
    const byAlt = Object.fromEntries(sources(copies[name]));
    assert.match(byAlt.relative, /^data:image\/png;base64,/, name);
    assert.match(byAlt.vector, /^data:image\/svg\+xml;base64,/, name);
    assert.equal(byAlt.notImage, `file://${path.join(root, 'private/secret.txt')}`, name);
    assert.doesNotMatch(copies[name], /local-image|data-local-src/, name);
  }
  const gzh = Object.fromEntries(sources(copies.gzh));
  assert.equal(gzh.up, `file://${path.join(root, 'img/up.png')}`);
  assert.equal(gzh.spaced, `file://${path.join(root, 'notes/my%20pictures/%E5%9B%BE%201.png')}`);
  assert.doesNotMatch(copies.gzh, /local-image|data-local-src/);
});

test('downloadImage gives data addresses for local images in any of their forms', async () => {
  const results = await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const [file] = arguments;
    const forms = [localImageUrl(file, location.origin), 'file://' + file, file, '../img/up.png', '../private/secret.txt'];
    Promise.all(forms.map((form) => downloadImage(form).then((url) => url.slice(0, 22), (error) => 'failed: ' + error)))
      .then(done);`, absoluteImage);
  assert.deepEqual(results, Array(4).fill('data:image/png;base64,').concat(['failed: HTTP 403']));

  // A picture changed on disk is read as it now is.
  const read = () => driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    downloadImage(arguments[0]).then(done, (error) => done('failed: ' + error));`, absoluteImage);
  const before = await read();
  fs.writeFileSync(absoluteImage, png(7));
  const after = await read();
  fs.writeFileSync(absoluteImage, png(5));
  assert.equal(Buffer.from(before.split(',')[1], 'base64').readUInt32BE(16), 5);
  assert.equal(Buffer.from(after.split(',')[1], 'base64').readUInt32BE(16), 7);
});

test('after a restart the stored article still shows its images', async () => {
  await closeAndRestart(app);
  driver = app.driver;
  await waitForArticle(driver);
  await waitForPreviewReady(driver);
  assert.deepEqual(await previewImageWidths(), expected);
});

test('an article written from scratch resolves relative paths against nothing', async () => {
  await driver.executeScript('document.getElementById("leftFrame").contentWindow.setContent("")');
  await waitFor(() => driver.executeScript('return localStorage.getItem("lastArticleFolder") === null'), 5000,
    'the folder forgotten');
  const text = `![relative](./assets/figure.png)\n\n![absolute](${absoluteImage})\n`;
  await driver.executeScript('document.getElementById("leftFrame").contentWindow.setContent(arguments[0])', text);
  await waitFor(async () => (await editorText(driver)) === text, 5000, 'the new text');
  assert.deepEqual(await previewImageWidths(), { relative: 0, absolute: 5 });
});

test('a Markdown file dropped without a known place resolves relative paths against nothing', async () => {
  await openArticle();
  const text = `![relative](./assets/figure.png)\n\n![absolute](${absoluteImage})\n`;
  // Built in the page, as a file from another program would come: the host saw no drop.
  await frame(driver, 'leftFrame').execute(`
    const transfer = new DataTransfer();
    transfer.items.add(new File([arguments[0]], 'dropped.md', { type: '' }));
    document.querySelector('.CodeMirror-lines').dispatchEvent(
      new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));`, text);
  await waitFor(async () => (await editorText(driver)) === text, 5000, 'the dropped text');
  assert.equal(await driver.executeScript('return localStorage.getItem("lastArticleFolder")'), null);
  assert.deepEqual(await previewImageWidths(), { relative: 0, absolute: 5 });
});
