// Edge cases of the converters, each a small article and sheet converted in the real
// preview; `check` runs in the main page on the parsed output's root element.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from '../support/program.mjs';
import {
  waitForPreview, setPreviewStyles, setPreviewArticle, convert, inspect,
} from '../support/preview-driver.mjs';

const NO_HIGHLIGHT = '.unused{color:red}';
const svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' height='4'/></svg>";

const cases = [
  {
    name: 'the #tavrin rule goes on the root, as do other selectors that match it in the preview',
    theme: '#tavrin{font-size:15px}section#tavrin{color:red}#tavrin.preview{line-height:2}#tavrin p{margin:0}body #tavrin{margin:9px}',
    markdown: 'text',
    check: `return [root.id, root.className, root.getAttribute('style'), root.getAttribute('data-provider'),
      root.querySelector('p').getAttribute('style')];`,
    expected: ['tavrin', 'preview', 'font-size: 15px; color: red; line-height: 2;', 'Tavrin', 'margin: 0px;'],
  },
  {
    name: 'specificity decides between the sheets: the theme beats a less specific highlight rule',
    theme: '#tavrin pre{background:red}#tavrin div p, #tavrin p{color:red}',
    highlight: 'pre{background:#abcdef}p{color:blue}',
    markdown: 'text\n\n```\ncode\n```',
    check: `return [root.querySelector('pre').style.background, root.querySelector('p').style.color];`,
    expected: ['red', 'red'],
  },
  {
    name: 'between rules of equal weight the theme wins, its layer standing after the highlight one',
    theme: '#tavrin pre code{color:green}',
    highlight: '#tavrin pre code{color:blue;font-style:italic}',
    markdown: '```\ncode\n```',
    check: `return root.querySelector('code').getAttribute('style');`,
    expected: 'color: green; font-style: italic;',
  },
  {
    name: 'a later rule that is less specific loses; !important wins and is carried',
    theme: '#tavrin blockquote p{color:red;margin:2px}#tavrin p{color:green;margin:1px !important}',
    markdown: '> quoted',
    check: `return root.querySelector('p').getAttribute('style');`,
    expected: 'color: red; margin: 1px !important;',
  },
  {
    name: 'the element\'s own style beats the sheets, unless a sheet declaration is important',
    theme: '#tavrin img{height:auto;width:85%;max-width:100%}#tavrin img[alt=b]{border:1px solid red !important}',
    markdown: '![a](a.png){width=120 height=60}\n\n<img alt="b" src="b.png" style="border:2px dotted blue;width:10px">',
    check: `return [...root.querySelectorAll('img')].map((image) => image.getAttribute('style'));`,
    expected: [
      'height: 60px; width: 120px; max-width: 100%;',
      'height: auto; width: 10px; max-width: 100%; border: 1px solid red !important;',
    ],
  },
  {
    name: 'rules inside media queries apply unconditionally',
    theme: '@media (max-width: 1px){#tavrin p{color:green}}@supports (display:nonsense){#tavrin p{font-size:9px}}',
    markdown: 'text',
    check: `return root.querySelector('p').getAttribute('style');`,
    expected: 'color: green; font-size: 9px;',
  },
  {
    name: 'custom properties and rejected values are dropped; a rejected value does not hide an earlier one',
    theme: '#tavrin p{width:5px}#tavrin p{color:red !important;--x:1;width:nonsense;margin:1px}',
    markdown: 'text',
    check: `return root.querySelector('p').getAttribute('style');`,
    expected: 'width: 5px; margin: 1px; color: red !important;',
  },
  {
    name: 'structural pseudo-classes select; pseudo-elements and states do not',
    theme: '#tavrin tr:nth-child(2n){background:#f8f8f8}#tavrin p:hover{color:red}#tavrin p::first-line{color:red}',
    markdown: 'text\n\n| a |\n| - |\n| 1 |\n| 2 |\n| 3 |',
    check: `return [...root.querySelectorAll('tr')].map((tr) => tr.getAttribute('style'))
      .concat(root.querySelector('p').getAttribute('style'));`,
    expected: [null, null, 'background: rgb(248, 248, 248);', null, null],
  },
  {
    name: 'github: the theme\'s code padding beats the less specific code.hljs rule',
    theme: '#tavrin pre code{padding:9px}',
    highlightAsset: 'github',
    markdown: '```js\nlet a = 1;\n```',
    check: `return root.querySelector('code').style.padding;`,
    expected: '9px',
  },
  {
    name: '::before without display stays an inline section before the heading text',
    theme: '#tavrin h2::before{content:"§ ";color:red}',
    markdown: '## Title',
    check: `const first = root.querySelector('h2').firstChild;
      return [first.localName, first.textContent, first.getAttribute('style'), first.nextSibling.localName];`,
    expected: ['section', '§ ', 'display: inline; color: red', 'span'],
  },
  {
    name: 'pseudo-element rules match by their whole selector; a rule without content draws nothing',
    theme: '#tavrin .nowhere h3::after{content:"x"}#tavrin blockquote blockquote::before{content:"»"}' +
      '#tavrin h4:after{content:"\\2713";display:inline-block}#tavrin h5::before{color:red}',
    markdown: '### One\n\n> outer\n>\n> > inner\n\n#### Four\n\n##### Five',
    check: `const [outer, inner] = root.querySelectorAll('blockquote');
      return [root.querySelector('h3').lastChild.localName, outer.firstElementChild.localName,
        inner.firstElementChild.outerHTML, root.querySelector('h4').lastChild.outerHTML,
        root.querySelector('h5').firstElementChild.localName];`,
    expected: ['span', 'p', '<section style="display: inline">»</section>',
      '<section style="display: inline-block">✓</section>', 'span'],
  },
  {
    name: 'pseudo-element declarations follow the cascade too',
    theme: '#tavrin>h2::before{content:"b";color:blue;display:block !important}' +
      '#tavrin h2::before{content:"a";color:red;display:inline-block}#tavrin h2 ::before{content:"c"}',
    markdown: '## T',
    check: `const h2 = root.querySelector('h2');
      return [h2.firstChild.outerHTML, h2.querySelector('span').firstChild.outerHTML];`,
    expected: ['<section style="color: red; display: block !important">a</section>',
      '<section style="display: inline">c</section>'],
  },
  {
    name: 'pseudo-element with a UTF-8 SVG background holds the SVG as markup',
    theme: `#tavrin blockquote::before{content:"";background:url("data:image/svg+xml;utf8,${svg.replace(/'/g, '%27')}");height:4px}`,
    markdown: '> q',
    check: `const s = root.querySelector('blockquote').firstChild;
      return [s.firstElementChild.localName, s.querySelectorAll('rect').length, s.getAttribute('style')];`,
    expected: ['svg', 1, 'display: inline; height: 4px'],
  },
  {
    name: 'pseudo-element with a Base64 SVG background holds the SVG as markup',
    theme: `#tavrin blockquote::after{content:"";background-image:url(data:image/svg+xml;base64,${Buffer.from(svg).toString('base64')})}`,
    markdown: '> q',
    check: `const s = root.querySelector('blockquote').lastChild;
      return [s.localName, s.firstElementChild.localName, s.getAttribute('style')];`,
    expected: ['section', 'svg', 'display: inline'],
  },
  {
    name: 'pseudo-element with an image address holds an image aligned to the top',
    theme: '#tavrin h3::after{content:"";background:url(https://example.com/deco.png) no-repeat;display:inline-block}',
    markdown: '### T',
    check: `return root.querySelector('h3').lastChild.outerHTML;`,
    expected: '<section style="display: inline-block"><img src="https://example.com/deco.png" style="vertical-align: top;"></section>',
  },
  {
    name: 'a PNG data address in a pseudo-element is dropped',
    theme: '#tavrin h4::before{content:"x";background:url(data:image/png;base64,iVBORw0KGgo=);width:5px}',
    markdown: '#### T',
    check: `return root.querySelector('h4').firstChild.outerHTML;`,
    expected: '<section style="display: inline; width: 5px">x</section>',
  },
  {
    name: 'code: four leading spaces, a<b, comments keep ordinary spaces, every line ends in br',
    theme: '#tavrin p{margin:0}',
    markdown: '```\n    four\na<b & c\n```\n\n```js\n// a  comment\nx\n```',
    check: `const [plain, js] = root.querySelectorAll('code');
      return [plain.innerHTML, js.innerHTML, plain.textContent];`,
    expected: [
      '<span>&nbsp;&nbsp;&nbsp;&nbsp;four</span><br><span>a&lt;b&nbsp;&amp;&nbsp;c</span><br>',
      '<span class="hljs-comment" style="color: rgb(106, 115, 125);">// a  comment</span><br><span>x</span><br>',
      '\u00a0\u00a0\u00a0\u00a0foura<b\u00a0&\u00a0c',
    ],
    highlightAsset: 'github',
  },
  {
    name: 'Mac style off: no dots',
    theme: '#tavrin p{margin:0}',
    markdown: '```\nx\n```',
    check: `return root.querySelector('pre').firstElementChild.localName;`,
    expected: 'code',
  },
  {
    name: 'Mac style on: a section with the three dots before the code',
    theme: '#tavrin p{margin:0}',
    macStyle: true,
    markdown: '```\nx\n```',
    check: `const bar = root.querySelector('pre').firstElementChild;
      return [bar.localName, bar.getAttribute('style'), bar.querySelectorAll('ellipse').length];`,
    expected: ['section', 'display: block; background-repeat: no-repeat; width: 100%; height: 16px', 3],
  },
  {
    name: 'formulas: sized inline SVG, centred display wrapper, array rules drawn without the class',
    theme: '#tavrin .inline-equation{color:red}',
    markdown: 'Inline $a<b$ here.\n\n$$\n\\begin{array}{c|c} a & b \\\\ \\hline c & d \\end{array}\n$$',
    check: `const inline = root.querySelector('.inline-equation > svg');
      const block = root.querySelector('.block-equation');
      return [!!inline.style.width, !!inline.style.height, !!inline.style.verticalAlign,
        inline.hasAttribute('width'), block.getAttribute('style'), block.children.length,
        root.querySelectorAll('mjx-container, mjx-assistive-mml').length,
        root.querySelectorAll('.mjx-solid').length, root.querySelectorAll('[stroke-width="70"]').length > 0];`,
    expected: [true, true, true, false, 'text-align: center; margin-bottom: 1rem;', 1, 0, 0, true],
  },
  {
    name: 'a display formula\'s wrapper keeps the theme\'s style, centred, with the theme\'s space below',
    theme: '#tavrin .block-equation{background:#eee;margin-bottom:2em;text-align:left}#tavrin section{padding:1px}',
    markdown: '$$x^2$$',
    check: `return root.querySelector('.block-equation').getAttribute('style');`,
    expected: 'padding: 1px; background: rgb(238, 238, 238); margin-bottom: 2em; text-align: center;',
  },
  {
    name: 'Medium: a<b in a formula stays text',
    converter: 'getContentForMedium',
    markdown: 'Inline $a<b$ here.',
    check: `const w = root.querySelector('.inline-equation'); return [w.textContent, w.children.length];`,
    expected: ['a<b', 0],
  },
  {
    name: 'Medium: three-level list flattens into the top list',
    converter: 'getContentForMedium',
    markdown: '- a\n    - b\n        - c\n- d',
    check: `return [root.querySelectorAll('ul').length, root.querySelectorAll('li').length,
      root.querySelector('ul').textContent.replace(/\\s+/g, ' ').trim()];`,
    expected: [1, 2, 'a - b - c d'],
  },
  {
    name: 'Medium: a header-only table ends with two border lines',
    converter: 'getContentForMedium',
    markdown: '| A | Bb |\n| - | - |',
    check: `const pre = root.querySelector('pre');
      return [root.querySelectorAll('table').length, pre.getAttribute('data-code-block-lang'),
        pre.getAttribute('data-code-block-mode'), pre.querySelector('code').innerHTML];`,
    expected: [0, 'none', '2', '+---+----+<br>| A | Bb |<br>+---+----+<br>+---+----+<br>'],
  },
  {
    name: 'Medium: code loses spans and empty lines, keeps its language word',
    converter: 'getContentForMedium',
    markdown: '```js\nlet a = 1;\n\n\nlet b = 2;\n```\n\n```\nplain\n```\n\n```foo\nx\n```',
    check: `return [...root.querySelectorAll('pre')].map((pre) => [pre.getAttribute('data-code-block-lang'),
      pre.querySelectorAll('span').length, pre.textContent]);`,
    expected: [['js', 0, 'let a = 1;\nlet b = 2;\n'], ['none', 0, 'plain\n'], ['foo', 0, 'x\n']],
  },
  {
    name: 'Medium: a quote paragraph becomes plain text and two breaks',
    converter: 'getContentForMedium',
    markdown: '> **bold** and [link](https://example.com)',
    check: `return root.querySelector('blockquote').innerHTML.trim();`,
    expected: '<span>bold and link<br><br></span>',
  },
  {
    name: 'Zhihu: a display formula becomes a TeX placeholder image',
    converter: 'getContentWithMathImg',
    markdown: '$$x^2$$',
    check: `return root.querySelector('.block-equation').innerHTML;`,
    expected: '<img alt="x^2" data-eeimg="true" style="margin: 0 auto; width: auto; max-width: 100%;">',
  },
  {
    name: 'Toutiao: an inline formula becomes an SVG image; no theme styles are written',
    converter: 'getContent',
    theme: '#tavrin p{color:red}',
    markdown: 'A $x$ and ![i](a.png){width=10}',
    check: `const img = root.querySelector('.inline-equation > img');
      return [img.getAttributeNames(), img.getAttribute('src').startsWith('data:image/svg+xml,%3Csvg'),
        root.querySelector('p').hasAttribute('style'), root.querySelector('img[alt=i]').getAttribute('style')];`,
    expected: [['src'], true, false, 'width:10px'],
  },
];

// Cases that take the less common roads of the fast rule matching; its output must be
// the straightforward matching's, character for character.
const sameAsPlain = [
  {
    name: 'rules that reach into formulas',
    theme: '#tavrin svg{max-width:100%}#tavrin .mjx-solid{stroke:red}#tavrin g path{fill:blue}#tavrin p{color:red}',
    markdown: 'A $x$ and\n\n$$\\begin{array}{c|c} a & b \\\\ \\hline c & d \\end{array}$$',
  },
  {
    name: 'tag names in another case than written',
    theme: '#tavrin P{color:red}#tavrin SVG{max-width:100%}#tavrin foreignObject{color:blue}#tavrin Path{fill:red}',
    markdown: 'A $x$ here',
  },
  {
    name: 'universal, id and attribute selectors',
    theme: '#tavrin *{margin:0}#tavrin #x{color:red}#tavrin [href]{color:blue}#tavrin p > a{font-weight:bold}',
    markdown: '<p id="x">raw</p>\n\ntext with [a link](https://example.com)',
  },
  {
    name: 'elements that already carry a style',
    theme: '#tavrin img{max-width:100%}#tavrin p{color:red}',
    markdown: '![a](a.png){width=120 height=auto}\n\n<p style="color:green">raw</p>',
  },
  {
    name: 'SVG written into the article',
    theme: '#tavrin svg{width:10px}#tavrin p{color:red}',
    markdown: '<svg viewBox="0 0 1 1"><rect width="1" height="1"/></svg>\n\ntext',
  },
  {
    name: 'a selector that looks at the style attribute',
    theme: '#tavrin p{color:red}#tavrin [style*="red"]{font-weight:bold}',
    markdown: 'one\n\ntwo',
  },
  {
    name: 'style values holding markup, quotes and entities',
    theme: `#tavrin h2{background:url("data:image/svg+xml;utf8,<svg><rect/></svg>");font-family:"A&B", 'C'}`,
    markdown: '## Title\n\n## Other',
  },
  {
    name: 'many elements sharing rule sequences',
    theme: '#tavrin li{color:red}#tavrin li:nth-child(odd){color:blue}#tavrin ul li ul li{margin:1px}',
    markdown: '- a\n- b\n    - c\n    - d\n- e\n- f',
  },
];

const failures = [
  {
    name: 'a selector the engine rejects',
    theme: '#tavrin p:no-such-state{color:red}',
  },
  {
    name: 'a broken percent escape in a UTF-8 SVG',
    theme: "#tavrin h2::before{content:'';background:url(\"data:image/svg+xml;utf8,<svg>%zz</svg>\")}",
  },
  {
    name: 'Base64 SVG text that is not Base64',
    theme: '#tavrin h2::after{content:"";background:url(data:image/svg+xml;base64,@@@)}',
  },
];

let app;

before(async () => {
  app = await launch();
  await waitForPreview(app.driver);
});

after(async () => {
  await app?.quit();
});

for (const entry of cases) {
  test(entry.name, async () => {
    await setPreviewStyles(app.driver, {
      themeText: entry.theme ?? '#tavrin{}',
      highlightText: entry.highlightAsset ? null : entry.highlight ?? NO_HIGHLIGHT,
      highlight: entry.highlightAsset ?? 'github',
      macStyle: Boolean(entry.macStyle),
    });
    await setPreviewArticle(app.driver, entry.markdown);
    const html = await convert(app.driver, entry.converter ?? 'getContentForGzh');
    assert.equal(typeof html, 'string', JSON.stringify(html));
    assert.deepEqual(await inspect(app.driver, html, entry.check), entry.expected);
    if (!entry.converter) assert.equal(await convert(app.driver, 'getContentForGzh', { plain: true }), html);
  });
}

for (const entry of sameAsPlain) {
  test(`fast rule matching equals the plain one: ${entry.name}`, async () => {
    await setPreviewStyles(app.driver, { themeText: entry.theme, highlight: 'github' });
    await setPreviewArticle(app.driver, entry.markdown);
    const fast = await convert(app.driver, 'getContentForGzh');
    assert.equal(typeof fast, 'string', JSON.stringify(fast));
    assert.equal(fast, await convert(app.driver, 'getContentForGzh', { plain: true }));
    assert.ok(!/data-style-/.test(fast), 'no placeholder left');
  });
}

test('WeChat conversion fails as a whole when the Mac-style sheet cannot be read', async () => {
  await setPreviewStyles(app.driver, { themeText: '#tavrin p{color:red}', highlightText: NO_HIGHLIGHT, macStyle: true });
  await setPreviewArticle(app.driver, '```\nx\n```');
  const result = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const preview = document.getElementById('rightFrame').contentWindow;
    const realFetch = preview.fetch;
    preview.fetch = () => Promise.reject(new TypeError('Load failed'));
    preview.getContentForGzh().then((text) => ({ text }), (error) => ({ error: String(error) }))
      .then((outcome) => { preview.fetch = realFetch; done(outcome); });`);
  assert.deepEqual(result, { error: 'TypeError: Load failed' });
});

test('before the first render the HTML converters return an empty text', async () => {
  await setPreviewArticle(app.driver, 'text');
  const results = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const preview = document.getElementById('rightFrame').contentWindow;
    const article = preview.document.getElementById('tavrin');
    article.remove();
    Promise.all(['getContentForGzh', 'getContent', 'getContentWithMathImg', 'getContentForMedium']
      .map((name) => Promise.resolve().then(() => preview[name]())))
      .then((texts) => { preview.document.body.appendChild(article); done(texts); },
        (error) => { preview.document.body.appendChild(article); done(String(error)); });`);
  assert.deepEqual(results, ['', '', '', '']);
});

// Raw HTML in the article and SVG markup in the theme that would run script where the copy
// is pasted; every HTML copy keeps the content and drops the script.
const hostileArticle = [
  '## Heading',
  '',
  '<script>window.ranScript = 1</script>',
  '',
  '<p onclick="alert(1)" ONMOUSEOVER="alert(2)">para</p>',
  '',
  '[link](javascript:alert(1)) <a href="  JAVA&#9;SCRIPT:alert(1)">raw</a> <a href="data:text/html,x">data</a>',
  '',
  '<img src="data:image/png;base64,iVBORw0KGgo=" onerror="alert(1)" alt="kept"> <iframe srcdoc="x"></iframe>',
  '<object data="javascript:alert(1)"></object> <embed src="javascript:alert(1)">',
  '',
  '<svg><script>alert(1)</script><a xlink:href="javascript:alert(1)"><text>t</text></a>' +
    '<animate attributeName="href" to="javascript:alert(1)"/></svg>',
  '',
  '<form action="javascript:alert(1)"><button formaction="vbscript:x">b</button></form>',
  '<meta http-equiv="refresh" content="0;url=javascript:alert(1)"><base href="javascript:alert(1)//">',
  '',
  '<div style="background:url(javascript:alert(1))">styled</div>',
  '',
  'Inline $x$ formula.',
].join('\n');
const hostileTheme = '#tavrin p{background-image:url(javascript:alert(1));color:red}' +
  `#tavrin h2::before{content:"";background:url("data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' onload='alert(1)'><script>alert(1)</script><rect/></svg>")}`;

for (const converter of ['getContentForGzh', 'getContent', 'getContentWithMathImg', 'getContentForMedium']) {
  test(`${converter}: the copy carries no script`, async () => {
    await setPreviewStyles(app.driver, { themeText: hostileTheme, highlightText: NO_HIGHLIGHT });
    await setPreviewArticle(app.driver, hostileArticle);
    const html = await convert(app.driver, converter);
    assert.equal(typeof html, 'string', JSON.stringify(html));
    assert.doesNotMatch(html, /javascript:|vbscript:|data:text/i);
    const found = await inspect(app.driver, html, `
      const all = [root, ...root.querySelectorAll('*')];
      return {
        elements: all.map((e) => e.localName).filter((name) =>
          /^(script|iframe|object|embed|meta|base|animate|set)$/i.test(name)),
        handlers: all.flatMap((e) => [...e.attributes].map((a) => a.name)).filter((name) => /^on|^srcdoc$/i.test(name)),
        text: ['para', 'styled', 'kept'].map((t) => root.textContent.includes(t) || Boolean(root.querySelector('[alt="' + t + '"]'))),
        formulas: root.querySelectorAll('.inline-equation').length,
      };`);
    assert.deepEqual(found, { elements: [], handlers: [], text: [true, true, true], formulas: 1 });
  });
}

// Event handlers in every place an article can put one. Each copy is parsed twice, as
// an editor's paste may parse it: with scripting off (noscript content is then markup)
// and in a template of a live page; template contents are searched as well.
const handlerArticles = [
  ['an image\'s onerror', '<img src=x onerror=alert(1)>'],
  ['upper-case names and odd spacing', '<IMG SRC=x ONERROR=alert(1)> <p OnClick = "alert(1)"\nonmouseover\n=alert(1)>p</p>'],
  ['SVG', '<svg onload=alert(1)><circle r=1 onmouseover=alert(1) /><image href=x onerror=alert(1) /><g><a onclick=alert(1)><text>t</text></a></g></svg>'],
  ['MathML', '<math onclick=alert(1)><mi onmouseover=alert(1)>x</mi><maction actiontype=statusline onclick=alert(1)><mtext>y</mtext></maction></math>'],
  ['unknown and custom elements, nested deep', '<x-a onfocus=alert(1)><foo onclick=alert(1)><div><section><p><span><b><i onpointerenter=alert(1)>deep</i></b></span></p></section></div></foo></x-a>'],
  ['a formula container written by hand', '<mjx-container onclick=alert(1)><svg onload=alert(1)><g onmouseover=alert(1)></g></svg><img src=x onerror=alert(1)></mjx-container>'],
  ['noscript, which a paste may read as markup', '<noscript><img src=x onerror=alert(1)></noscript>'],
  ['noscript in an article without images', '<noscript><svg onload=alert(1)></svg><p onclick=alert(1)>n</p></noscript>'],
  ['raw text elements that hold markup', '<xmp><svg onload=alert(1)></xmp><noembed><p onclick=alert(1)>e</p></noembed><style>p{}</style>'],
  ['template content', '<template><img src=x onerror=alert(1)></template>'],
  ['SVG foreign object', '<svg><foreignObject><img src=x onerror=alert(1)><div onclick=alert(1)>f</div></foreignObject></svg>'],
  ['namespace confusion', '<math><mtext><table><mglyph><style><img src=x onerror=alert(1)></style></mglyph></table></mtext></math>'],
  ['SVG style with markup inside', '<svg><style><img src=x onerror=alert(1)></style></svg>'],
  ['headings, quotes, code, tables and lists the converters rebuild',
    '<h2 onclick=alert(1)>h</h2>\n\n<blockquote onmouseover=alert(1)><p onclick=alert(1)>q</p></blockquote>\n\n' +
    '<pre onclick=alert(1)><code onclick=alert(1)>a\n<span onclick=alert(1)>b</span></code></pre>\n\n' +
    '<table><tr><td onclick=alert(1)>c</td></tr></table>\n\n<ul><li>a<ul><li onclick=alert(1)>b<ul><li onclick=alert(1)>c</li></ul></li></ul></li></ul>'],
  ['details and forms', '<details open ontoggle=alert(1)><summary onclick=alert(1)>s</summary>d</details><input autofocus onfocus=alert(1)>'],
];

for (const converter of ['getContentForGzh', 'getContent', 'getContentWithMathImg', 'getContentForMedium']) {
  test(`${converter}: no copy carries an event handler, whatever the article holds`, async () => {
    await setPreviewStyles(app.driver, { themeText: '#tavrin h2::before{content:"§"}#tavrin blockquote::after{content:"»"}', highlightText: NO_HIGHLIGHT });
    const found = {};
    for (const [name, markdown] of handlerArticles) {
      await setPreviewArticle(app.driver, `text\n\n${markdown}\n\nInline $x$ formula.`);
      const html = await convert(app.driver, converter);
      assert.equal(typeof html, 'string', `${name}: ${JSON.stringify(html)}`);
      const handlers = await app.driver.executeScript(`
        const names = [];
        const walk = (root) => {
          for (const element of root.querySelectorAll('*')) {
            for (const attribute of element.attributes) if (/^on/i.test(attribute.name)) names.push(element.localName + '[' + attribute.name + ']');
            if (element.content instanceof DocumentFragment) walk(element.content);
          }
        };
        walk(new DOMParser().parseFromString(arguments[0], 'text/html'));
        const template = document.createElement('template');
        template.innerHTML = arguments[0];
        walk(template.content);
        return names;`, html);
      if (handlers.length > 0) found[name] = handlers;
    }
    assert.deepEqual(found, {});
  });
}

for (const entry of failures) {
  test(`WeChat conversion fails as a whole on ${entry.name}`, async () => {
    await setPreviewStyles(app.driver, { themeText: entry.theme, highlightText: NO_HIGHLIGHT });
    await setPreviewArticle(app.driver, '## Heading\n\ntext');
    const result = await convert(app.driver, 'getContentForGzh');
    assert.equal(typeof result, 'object', 'no text at all');
    assert.ok(result.error);
  });
}
