// The preview frame in the real program: the article, its formulas, the style layers,
// footnotes, scroll synchronisation and WeChat-hosted images.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, startLoopbackServer, waitFor } from '../support/program.mjs';
import { articleHtml, headLayers, inPreview, postToPreview, renderArticle, waitForPreviewReady } from '../support/preview-driver.mjs';

let app;
let driver;

before(async () => {
  app = await launch();
  driver = app.driver;
  await waitForPreviewReady(driver);
});

after(async () => {
  await app?.quit();
});

const defaults = { isMacStyle: false, hightlightTheme: 'github', fontSize: '12px', fontFamily: null };

test('the article is a fresh section #tavrin.preview, last in the body, with wrapped formulas', async () => {
  await renderArticle(driver, '# Title\n\n$$\nx^2 < y\n$$\n\nInline $a+b$ here.\n\n```js\nlet a;\n```\n');
  const facts = await inPreview(driver).execute(`
    const article = document.getElementById('tavrin');
    const block = article.querySelector('section.block-equation');
    const inline = article.querySelector('span.inline-equation');
    return {
      last: document.body.lastElementChild === article,
      count: document.querySelectorAll('#tavrin').length,
      className: article.className,
      tag: article.tagName,
      blockChildren: [...block.children].map((e) => e.tagName.toLowerCase()),
      blockMath: block.firstElementChild.getAttribute('math'),
      blockFirst: block.firstElementChild.firstElementChild.tagName.toLowerCase(),
      svgWidth: block.querySelector('svg').getAttribute('width'),
      inlineMath: inline.firstElementChild.getAttribute('math'),
      codeClass: article.querySelector('pre code').className,
      heading: article.querySelector('h1').innerHTML,
    };`);
  assert.deepEqual(facts, {
    last: true, count: 1, className: 'preview', tag: 'SECTION',
    blockChildren: ['mjx-container'], blockMath: '\nx^2 < y\n', blockFirst: 'svg', svgWidth: facts.svgWidth,
    inlineMath: 'a+b', codeClass: 'hljs language-js', heading: '<span>Title</span>',
  });
  assert.match(facts.svgWidth, /ex$/);
});

test('an invalid YAML header shows no article until the next render succeeds; empty content renders empty', async () => {
  await renderArticle(driver, '---\ntitle: [broken\n---\nBody');
  assert.equal(await articleHtml(driver), null);
  await renderArticle(driver, '');
  assert.equal(await articleHtml(driver), '');
  await renderArticle(driver, '---\ntitle: Fine\n---\nBody');
  assert.equal(await articleHtml(driver), '<h1><span>Fine</span></h1>\n<p>Body</p>\n');
  assert.equal(await inPreview(driver).execute('return getPostprocessMarkdown()'), '# Fine\n\nBody');
});

test('style layers follow the order in which onUpdate sets them', async () => {
  const theme = ':root { --main: #333; }\n#tavrin p { color: var(--main); }\n#tavrin pre { font-size: 14px; }\n#tavrin pre code { font-family: monospace; }';
  await postToPreview(driver, {
    type: 'onUpdate', highlightCss: 'pre{background:#fff}', previewMode: 'style.css',
    codeblockSettings: { ...defaults, isMacStyle: true, fontFamily: 'Mono X' }, themeValue: theme,
  });
  await waitFor(async () => (await headLayers(driver)).some((l) => l.id === 'theme'), 5000, 'the theme layer');
  const ours = (layers) => layers.filter((l) => ['hljs', 'style', 'macStyle', 'theme'].includes(l.id));
  let layers = ours(await headLayers(driver));
  assert.deepEqual(layers.map((l) => l.id), ['hljs', 'style', 'macStyle', 'theme']);
  assert.equal(layers[1].href, 'style.css');
  assert.equal(layers[2].href, 'mac_style.css');
  assert.equal(layers[3].text, '#tavrin p{color:#333}#tavrin pre{font-size:12px}#tavrin pre code{font-family:Mono X, monospace}');
  assert.equal(await inPreview(driver).execute('return customCss'), layers[3].text);

  // Mac style on again and again: one layer; then off: none; an empty theme keeps the theme.
  for (let i = 0; i < 3; i += 1) {
    await postToPreview(driver, { type: 'onUpdate', codeblockSettings: { ...defaults, isMacStyle: true } });
  }
  await postToPreview(driver, { type: 'onUpdate', codeblockSettings: defaults, themeValue: '', highlightCss: '' });
  await postToPreview(driver, { type: 'onPeviewModeChange', previewMode: 'desktop_style.css' });
  await waitFor(async () => ours(await headLayers(driver)).at(-1).id === 'style', 5000, 'the preview mode');
  layers = ours(await headLayers(driver));
  assert.deepEqual(layers.map((l) => l.id), ['hljs', 'theme', 'style']);
  assert.equal(layers[2].href, 'desktop_style.css');
  assert.equal(layers[1].text, '#tavrin p{color:#333}#tavrin pre{font-size:12px}#tavrin pre code{font-family:Mono X, monospace}');
  assert.equal(await inPreview(driver).execute('return macStyle'), false);
});

test('footnotes number every link, headings included, and list them as text', async () => {
  await renderArticle(driver, '## See [the <b>guide</b>](https://a.example/g)\n\n> quoted https://b.example/x\n\nand [same](same)\n');
  await postToPreview(driver, { type: 'onFootnoteChange' });
  await waitFor(() => inPreview(driver).execute('return !!document.getElementById("footnotes")'), 5000, 'footnotes');
  const result = await inPreview(driver).execute(`
    const article = document.getElementById('tavrin');
    return {
      markers: [...article.querySelectorAll('sup.footnote')].map((s) => s.previousElementSibling.tagName + s.textContent),
      heading: article.querySelector('#footnotes').previousElementSibling.outerHTML,
      notes: [...article.querySelectorAll('#footnotes p')].map((p) => p.innerHTML),
    };`);
  assert.deepEqual(result.markers, ['A[1]', 'A[2]', 'A[3]']);
  assert.equal(result.heading, '<h3>引用链接</h3>');
  assert.deepEqual(result.notes, [
    '<span class="footnote-num">[1]</span><span class="footnote-txt">the &lt;b&gt;guide&lt;/b&gt;: <i>https://a.example/g</i></span>'
      .replace('&lt;b&gt;guide&lt;/b&gt;', 'guide'),
    '<span class="footnote-num">[2]</span><span class="footnote-txt"><i>https://b.example/x</i></span>',
    '<span class="footnote-num">[3]</span><span class="footnote-txt"><i>same</i></span>',
  ]);

  await renderArticle(driver, 'No links at all.\n');
  await postToPreview(driver, { type: 'onFootnoteChange' });
  await renderArticle(driver, 'No links at all.\n');
  await postToPreview(driver, { type: 'onFootnoteChange' });
  await postToPreview(driver, { type: 'renderDone', token: 'after-footnotes' });
  await waitFor(() => inPreview(driver).execute('return window.handledToken === "after-footnotes"'), 5000, 'the footnote message');
  assert.equal(await articleHtml(driver), '<p>No links at all.</p>\n');
});

test('a scroll caused by the relay is not echoed; a user scroll is', async (t) => {
  await renderArticle(driver, Array.from({ length: 200 }, (_, i) => `Paragraph ${i}.`).join('\n\n'));
  await driver.executeScript(`
    window.rightScrolls = [];
    window.addEventListener('message', (event) => { if (event.data && event.data.type === 'rightScroll') window.rightScrolls.push(event.data.value.y0); });`);
  // The engine dispatches the scroll event of a scroll before the next animation frame.
  await inPreview(driver).execute('scroll(0.5)');
  const cleared = await inPreview(driver).executeAsync(`
    const done = arguments[arguments.length - 1];
    const started = Date.now();
    const check = () => (!isScrollingFromScript ? done(true) : Date.now() - started > 3000 ? done(false) : setTimeout(check, 20));
    check();`);
  assert.deepEqual(await driver.executeScript('return window.rightScrolls'), []);
  if (!cleared) {
    t.skip('the preview gets no animation frames on this display');
    return;
  }
  const expected = await inPreview(driver).execute(
    'window.scrollTo(0, 40); window.dispatchEvent(new Event("scroll")); return window.scrollY / document.body.scrollHeight');
  const seen = await waitFor(async () => (await driver.executeScript('return window.rightScrolls')).at(-1), 5000, 'a rightScroll');
  assert.equal(seen, expected);
});

test('WeChat-hosted images show through data addresses and keep their address', async () => {
  const png = Buffer.from('89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d4944415478da63f8cfc0f01f0005000201e2215bc80000000049454e44ae426082', 'hex');
  const server = await startLoopbackServer((request, response) => {
    if (request.url === '/typed.png') response.writeHead(200, { 'Content-Type': 'image/gif' });
    else response.writeHead(200);
    response.end(png);
  });
  try {
    await driver.executeScript('localStorage.setItem("wechatImageCdnPrefix", arguments[0])', server.url);
    await renderArticle(driver, `![a](${server.url}/typed.png) ![b](${server.url}/untyped.png) ![c](https://other.example/c.png)`);
    const images = await waitFor(async () => {
      const list = await inPreview(driver).execute(
        'return [...document.querySelectorAll("#tavrin img")].map((i) => ({ src: i.getAttribute("src"), dataSrc: i.getAttribute("data-src") }))');
      return list.every((i) => !i.dataSrc || i.src.startsWith('data:')) ? list : null;
    }, 10000, 'the downloaded images');
    const base64 = png.toString('base64');
    assert.deepEqual(images, [
      { src: `data:image/gif;base64,${base64}`, dataSrc: `${server.url}/typed.png` },
      { src: `data:image/png;base64,${base64}`, dataSrc: `${server.url}/untyped.png` },
      { src: 'https://other.example/c.png', dataSrc: null },
    ]);
    const reverted = await inPreview(driver).execute(`
      const copy = document.getElementById('tavrin').cloneNode(true);
      revertImages(copy);
      return [...copy.querySelectorAll('img')].map((i) => i.getAttribute('src'));`);
    assert.deepEqual(reverted, [`${server.url}/typed.png`, `${server.url}/untyped.png`, 'https://other.example/c.png']);
  } finally {
    await driver.executeScript('localStorage.removeItem("wechatImageCdnPrefix")');
    await server.close();
  }
});
