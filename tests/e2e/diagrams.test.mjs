// Diagram fences through the real program: each kind drawn in the preview (or its error
// shown) with the article around it intact; the WeChat copy of each in the form WeChat
// keeps; the other platforms' copies; the long image; and no drawing again while typing
// elsewhere.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { launch, waitFor } from '../support/program.mjs';
import { waitForPreview, setPreviewStyles, setPreviewArticle, convert, inspect } from '../support/preview-driver.mjs';
import { markPreview, measureFidelity } from '../support/fidelity-measure.mjs';

// One source per kind; `labels` are texts the drawing must show, `edges` how many
// arrowheads the drawing has (null: not counted).
const diagrams = [
  { name: 'flowchart', source: 'flowchart TD\n  A[Start] --> B{Ready?}\n  B --> C[Go]\n  B --> D[Wait]', labels: ['Start', 'Ready?', 'Go', 'Wait'], edges: 3 },
  { name: 'sequence', source: 'sequenceDiagram\n  Alice->>Bob: Hello Bob\n  Bob-->>Alice: Hi Alice', labels: ['Alice', 'Bob', 'Hello Bob', 'Hi Alice'], edges: 2 },
  { name: 'class', source: 'classDiagram\n  Animal <|-- Duck\n  Animal : +int age\n  Duck : +swim()', labels: ['Animal', 'Duck'], edges: 1 },
  { name: 'state', source: 'stateDiagram-v2\n  [*] --> Still\n  Still --> Moving\n  Moving --> [*]', labels: ['Still', 'Moving'], edges: 3 },
  { name: 'entity relationship', source: 'erDiagram\n  CUSTOMER ||--o{ ORDER : places\n  ORDER ||--|{ ITEM : contains', labels: ['CUSTOMER', 'ORDER', 'places'], edges: null },
  { name: 'gantt', source: 'gantt\n  title Plan\n  dateFormat YYYY-MM-DD\n  section Build\n  Design :a1, 2024-01-01, 3d\n  Code :after a1, 5d', labels: ['Plan', 'Design', 'Code'], edges: null },
  { name: 'pie', source: 'pie title Pets\n  "Dogs" : 40\n  "Cats" : 35\n  "Fish" : 25', labels: ['Pets', 'Dogs', 'Cats'], edges: null },
  { name: 'mind map', source: 'mindmap\n  root((Tools))\n    Writing\n    Drawing', labels: ['Tools', 'Writing', 'Drawing'], edges: null },
  { name: 'Chinese labels', source: 'flowchart LR\n  甲[开始写作] --> 乙[发布文章]', labels: ['开始写作', '发布文章'], edges: 1 },
  { name: 'edge label', source: 'flowchart LR\n  A[Draft] -->|review| B[Final]', labels: ['Draft', 'Final', 'review'], edges: 1 },
  { name: 'directive asking for HTML labels', source: '%%{init: {"htmlLabels": true, "flowchart": {"htmlLabels": true}}}%%\nflowchart LR\n  A[One] --> B[Two]', labels: ['One', 'Two'], edges: 1 },
  { name: 'broken', source: 'flowchart TD\n  A --> B\n  B --> --> ((', broken: true },
];

const articleAround = (source) => `# Diagram test\n\nBefore the diagram.\n\n\`\`\`mermaid\n${source}\n\`\`\`\n\nAfter the diagram.\n`;

let app;

before(async () => {
  app = await launch();
  await waitForPreview(app.driver);
  await setPreviewStyles(app.driver, { theme: 'gzh_default' });
});

after(async () => {
  await app?.quit();
});

function waitForDiagrams(driver) {
  return waitFor(() => driver.executeScript(`
    const preview = document.getElementById('rightFrame').contentWindow;
    const places = [...preview.document.querySelectorAll('#tavrin .mermaid-diagram')];
    return !preview.diagramsDrawing && places.length > 0 && places.every((place) => place.firstElementChild);`),
  30000, 'the diagrams to be drawn');
}

// What the preview shows for the article's one diagram.
function previewDiagram(driver) {
  return driver.executeScript(`
    const doc = document.getElementById('rightFrame').contentWindow.document;
    const article = doc.getElementById('tavrin');
    const place = article.querySelector('.mermaid-diagram');
    const svg = place.querySelector('svg');
    return {
      paragraphs: [...article.querySelectorAll('p')].filter((p) => !place.contains(p)).map((p) => p.textContent),
      heading: article.querySelector('h1') && article.querySelector('h1').textContent,
      svg: Boolean(svg),
      text: svg ? [...svg.querySelectorAll('text')].map((t) => t.textContent).join(' ') : '',
      foreignObjects: svg ? svg.querySelectorAll('foreignObject').length : 0,
      message: svg ? null : place.textContent,
      // What the library lays out off the article must not stay in the page.
      strays: [...doc.body.children].filter((element) => !['tavrin', 'footnotes'].includes(element.id)
        && element.localName !== 'p').map((element) => element.localName + '#' + element.id),
    };`);
}

for (const diagram of diagrams) {
  test(`the preview draws a diagram: ${diagram.name}`, async () => {
    await setPreviewArticle(app.driver, articleAround(diagram.source));
    await waitForDiagrams(app.driver);
    const shown = await previewDiagram(app.driver);
    assert.equal(shown.heading, 'Diagram test');
    assert.deepEqual(shown.paragraphs, ['Before the diagram.', 'After the diagram.']);
    assert.deepEqual(shown.strays, []);
    if (diagram.broken) {
      assert.equal(shown.svg, false);
      assert.match(shown.message, /图表无法绘制（第 3 行）/);
      return;
    }
    assert.equal(shown.svg, true, `no drawing: ${shown.message}`);
    assert.equal(shown.foreignObjects, 0);
    for (const label of diagram.labels) assert.ok(shown.text.includes(label), `label ${label} in ${shown.text}`);
  });
}

// What the WeChat copy holds for the article's one diagram.
function wechatDiagram(html) {
  return inspect(app.driver, html, `
    const place = root.querySelector('section.mermaid-diagram');
    const svg = place && place.querySelector('svg');
    if (!svg) return { svg: false };
    const all = [svg, ...svg.querySelectorAll('*')];
    return {
      svg: true,
      parent: svg.parentElement.localName,
      stripped: all.filter((element) => ['foreignObject', 'style', 'defs', 'marker', 'use', 'clipPath', 'script']
        .includes(element.localName)).map((element) => element.localName),
      named: all.filter((element) => element.hasAttribute('class') || element.hasAttribute('id')).length,
      references: all.some((element) => [...element.attributes].some((attribute) => /url\\(/.test(attribute.value))),
      text: [...svg.querySelectorAll('text, tspan')].map((element) => element.textContent).join(' '),
      arrowheads: svg.querySelectorAll('[data-arrowhead]').length,
      width: svg.getAttribute('width'),
      viewBox: svg.getAttribute('viewBox'),
      unstyledText: [...svg.querySelectorAll('text')].filter((text) => !text.hasAttribute('font-family') || !text.hasAttribute('fill')).length,
    };`);
}

for (const diagram of diagrams.filter((entry) => !entry.broken)) {
  test(`the WeChat copy keeps the diagram in a form WeChat keeps: ${diagram.name}`, async () => {
    await setPreviewArticle(app.driver, articleAround(diagram.source));
    await waitForDiagrams(app.driver);
    const column = await app.driver.executeScript(`
      const article = document.getElementById('rightFrame').contentWindow.document.getElementById('tavrin');
      const style = getComputedStyle(article);
      return article.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);`);
    const html = await convert(app.driver, 'getContentForGzh');
    assert.equal(typeof html, 'string', JSON.stringify(html));
    const copy = await wechatDiagram(html);
    assert.equal(copy.svg, true);
    assert.equal(copy.parent, 'section');
    assert.deepEqual(copy.stripped, []);
    assert.equal(copy.named, 0);
    assert.equal(copy.references, false);
    assert.equal(copy.unstyledText, 0);
    for (const label of diagram.labels) assert.ok(copy.text.includes(label), `label ${label} in ${copy.text}`);
    if (diagram.edges !== null) assert.equal(copy.arrowheads, diagram.edges);
    assert.match(copy.width, /^\d+(\.\d+)?$/);
    assert.ok(Number(copy.width) > 0 && Number(copy.width) <= Math.min(677, column) + 0.5, `${copy.width} px in ${column}`);
    assert.match(copy.viewBox, /^[-\d.]+ [-\d.]+ [\d.]+ [\d.]+$/);
  });
}

test('the pasted WeChat copy of the diagrams looks like the preview', async () => {
  const drawn = diagrams.filter((entry) => !entry.broken);
  await setPreviewArticle(app.driver, drawn.map((entry) => articleAround(entry.source)).join('\n'));
  await waitForDiagrams(app.driver);
  await markPreview(app.driver);
  const html = await convert(app.driver, 'getContentForGzh');
  const result = await measureFidelity(app.driver, html);
  const share = (100 * result.equal) / result.cells;
  console.log(`fidelity of diagrams: ${share.toFixed(3)}% of ${result.cells} cells equal (${result.elements} elements)`);
  for (const difference of result.differences.slice(0, 40)) console.log(`  ${difference}`);
  assert.ok(share >= 99.9, `${share.toFixed(3)}% < 99.9%`);
});

test('typing in a paragraph of an article with ten diagrams draws no diagram again', async () => {
  const kinds = diagrams.filter((entry) => !entry.broken).slice(0, 10);
  const article = (paragraph) => kinds.map((entry, i) =>
    `## Part ${i}\n\n${i === 4 ? paragraph : `Text of part ${i}.`}\n\n\`\`\`mermaid\n${entry.source}\n\`\`\`\n`).join('\n');
  await setPreviewArticle(app.driver, article('Typing here'));
  await waitForDiagrams(app.driver);
  const before = await app.driver.executeScript(`
    const preview = document.getElementById('rightFrame').contentWindow;
    window.keptDrawings = [...preview.document.querySelectorAll('#tavrin .mermaid-diagram > svg')];
    return { draws: preview.diagramDrawCount, drawn: window.keptDrawings.length };`);
  assert.equal(before.drawn, 10);
  for (const typed of ['Typing here.', 'Typing here. M', 'Typing here. More', 'Typing here. More words']) {
    await setPreviewArticle(app.driver, article(typed));
    await waitForDiagrams(app.driver);
  }
  const after = await app.driver.executeScript(`
    const preview = document.getElementById('rightFrame').contentWindow;
    const now = [...preview.document.querySelectorAll('#tavrin .mermaid-diagram > svg')];
    return { draws: preview.diagramDrawCount, same: now.every((svg, i) => svg === window.keptDrawings[i]) && now.length === 10,
      paragraph: preview.document.querySelectorAll('#tavrin p')[4].textContent };`);
  assert.equal(after.paragraph, 'Typing here. More words');
  assert.equal(after.draws, before.draws);
  assert.equal(after.same, true);

  // Changing one diagram draws that one only.
  await setPreviewArticle(app.driver, article('Typing here. More words').replace('B --> D[Wait]', 'B --> D[Later]'));
  await waitForDiagrams(app.driver);
  assert.equal(await app.driver.executeScript(
    'return document.getElementById("rightFrame").contentWindow.diagramDrawCount'), before.draws + 1);
});

test('Zhihu, Toutiao and Medium copies carry the diagram as an image; Juejin the fence itself', async () => {
  const markdown = articleAround(diagrams[0].source);
  await setPreviewArticle(app.driver, markdown);
  await waitForDiagrams(app.driver);
  const imageOf = (html) => inspect(app.driver, html, `
    const place = root.querySelector('section.mermaid-diagram');
    const image = place && place.querySelector('img');
    return image ? image.getAttribute('src').slice(0, 30) : null;`);
  for (const [converter, kind] of [['getContentWithMathImg', 'data:image/png;base64,'], ['getContentForMedium', 'data:image/png;base64,'],
    ['getContent', 'data:image/svg+xml,']]) {
    const html = await convert(app.driver, converter);
    assert.equal(typeof html, 'string', `${converter}: ${JSON.stringify(html)}`);
    const source = await imageOf(html);
    assert.ok(source && source.startsWith(kind), `${converter}: ${source}`);
    assert.ok(!html.includes('<svg'), converter);
  }
  const juejin = await convert(app.driver, 'getPostprocessMarkdown');
  assert.ok(juejin.includes('```mermaid\n' + diagrams[0].source + '\n```'));
});

// Counts the pixels near pure red in a picture given as a Blob, in the main page.
const RED_PIXELS = `
  const countRed = async (blob) => {
    const bitmap = await createImageBitmap(blob);
    const canvas = document.createElement('canvas');
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
    let red = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] > 200 && data[i + 1] < 70 && data[i + 2] < 70) red += 1;
    return red;
  };`;

test('the theme colours the diagram, and the long image shows it', async () => {
  const theme = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    fetch('themes/gzh_default.css').then((r) => r.text()).then(done);`);
  await setPreviewStyles(app.driver, { themeText: `${theme}\n#tavrin { --mermaid-primary-color: #ff0000; --mermaid-line-color: #0000ff; }` });
  await setPreviewArticle(app.driver, articleAround(diagrams[0].source));
  await waitForDiagrams(app.driver);
  const fill = await app.driver.executeScript(`
    const doc = document.getElementById('rightFrame').contentWindow.document;
    const shape = doc.querySelector('#tavrin .mermaid-diagram g.node rect, #tavrin .mermaid-diagram g.node path');
    return getComputedStyle(shape).fill;`);
  assert.equal(fill, 'rgb(255, 0, 0)');
  const red = await app.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    ${RED_PIXELS}
    const preview = document.getElementById('rightFrame').contentWindow;
    import('./workbench/long-image.js')
      .then(({ drawLongImage }) => drawLongImage(preview, preview.document.getElementById('tavrin'), () => {}))
      .then((picture) => (picture ? countRed(picture) : -1))
      .then(done, (error) => done(String(error)));`);
  assert.ok(typeof red === 'number' && red > 500, `red pixels in the long image: ${red}`);
  await setPreviewStyles(app.driver, { theme: 'gzh_default' });
});

test('a copy made right after a diagram changed carries its new drawing', async () => {
  await setPreviewArticle(app.driver, articleAround(diagrams[0].source));
  await waitForDiagrams(app.driver);
  await setPreviewArticle(app.driver, articleAround(diagrams[0].source.replace('[Wait]', '[Changed label]')));
  const html = await convert(app.driver, 'getContentForGzh');
  const copy = await wechatDiagram(html);
  assert.ok(copy.text.includes('Changed label'), copy.text);
  assert.ok(!copy.text.includes('Wait'), copy.text);
});

// A flowchart whose WeChat copy weighs more than 200 KB: a chain of nodes with long labels.
const heavySource = 'flowchart TD\n' + Array.from({ length: 260 }, (_, i) =>
  `  n${i}["Step ${i} of a long process, described at length"] --> n${i + 1}`).join('\n');

test("the pre-flight check counts a diagram's SVG in the copy's size and names one over 200 KB", async () => {
  const markdown = `# Weight\n\nSome text.\n\n\`\`\`js\nlet a = 1;\n\`\`\`\n\n\`\`\`mermaid\n${diagrams[0].source}\n\`\`\`\n\n\`\`\`mermaid\n${heavySource}\n\`\`\`\n`;
  await setPreviewArticle(app.driver, markdown);
  await waitForDiagrams(app.driver);
  const html = await convert(app.driver, 'getContentForGzh');
  const result = await app.driver.executeAsyncScript(`
    const [html, markdown, done] = arguments;
    const previewDocument = document.getElementById('rightFrame').contentWindow.document;
    import('./preflight/check.js')
      .then(({ checkCopy }) => checkCopy(html, markdown, previewDocument))
      .then((result) => done({ bytes: result.figures.bytes, findings: result.findings.filter((f) => f.kind === 'diagram-heavy') }),
        (error) => done({ error: String(error) }));`, html, markdown);
  assert.equal(result.error, undefined, result.error);
  const copyBytes = Buffer.byteLength(html, 'utf8');
  assert.equal(result.bytes, copyBytes);
  assert.ok(copyBytes > 200000, `${copyBytes} bytes`);
  // Only the heavy diagram, at its fence's line.
  assert.equal(result.findings.length, 1, JSON.stringify(result.findings));
  assert.equal(result.findings[0].line, markdown.split('\n').lastIndexOf('```mermaid'));
  assert.match(result.findings[0].message, /^图表占 \d+ KB，单个图表超过 200 KB/);
});
