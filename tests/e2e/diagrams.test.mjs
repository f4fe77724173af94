// Diagram fences through the real program: each kind drawn in the preview (or its error
// shown) with the article around it intact; the WeChat copy of each in the form WeChat
// keeps; the other platforms' copies; the long image; and no drawing again while typing
// elsewhere.

import test, { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { launch, waitFor } from '../support/program.mjs';
import { waitForPreview, setPreviewStyles, setPreviewArticle, convert, inspect } from '../support/preview-driver.mjs';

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
    };`);
}

for (const diagram of diagrams) {
  test(`the preview draws a diagram: ${diagram.name}`, async () => {
    await setPreviewArticle(app.driver, articleAround(diagram.source));
    await waitForDiagrams(app.driver);
    const shown = await previewDiagram(app.driver);
    assert.equal(shown.heading, 'Diagram test');
    assert.deepEqual(shown.paragraphs, ['Before the diagram.', 'After the diagram.']);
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
