#!/usr/bin/env node
// Typing in an article of about 15,000 characters with ten Mermaid diagrams, in the real
// program, outside the diagrams (in a paragraph) and inside one (in a node's label):
//   key to text painted     from the key going down in the editor to the end of the
//                           first frame painted after the preview shows the new text;
//   key to diagram painted  (inside only) to the end of the first frame painted after
//                           the changed diagram's new drawing is in the page;
//   draws                   diagrams drawn for the keys (none outside, one a key inside).
// Typing outside is also measured in the same text with the diagrams as code blocks.
// Median and p95 of KEYS keys each.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/diagrams.mjs
//   KEYS=20
import { percentile } from '../tests/support/measures.mjs';
import { launch, frame, waitFor } from '../tests/support/program.mjs';
import { generateArticle } from '../tests/support/corpus.mjs';

const keys = Number(process.env.KEYS || 20);

const diagramSources = [
  'flowchart TD\n  A[Start] --> B{Ready?}\n  B -->|yes| C[Go]\n  B --> D[Wait]\n  D --> A',
  'sequenceDiagram\n  Alice->>Bob: Hello Bob\n  Bob-->>Alice: Hi Alice\n  Alice->>Carol: Later',
  'classDiagram\n  Animal <|-- Duck\n  Animal <|-- Fish\n  Animal : +int age\n  Duck : +swim()',
  'stateDiagram-v2\n  [*] --> Still\n  Still --> Moving\n  Moving --> Crash\n  Crash --> [*]',
  'erDiagram\n  CUSTOMER ||--o{ ORDER : places\n  ORDER ||--|{ ITEM : contains',
  'gantt\n  title Plan\n  dateFormat YYYY-MM-DD\n  section Build\n  Design :a1, 2024-01-01, 3d\n  Code :after a1, 5d',
  'pie title Pets\n  "Dogs" : 40\n  "Cats" : 35\n  "Fish" : 25',
  'mindmap\n  root((Tools))\n    Writing\n      Drafts\n    Drawing',
  'flowchart LR\n  甲[开始写作] --> 乙[修改] --> 丙[发布文章]',
  'flowchart LR\n  A[Draft] -->|review| B[Final]\n  B --> C[Published]',
];

// The generated article with the ten diagrams spread between its blocks (or, for
// comparison, the same text with each diagram as a plain code block).
function articleWithDiagrams(language = 'mermaid') {
  const fences = diagramSources.map((source) => '```' + language + '\n' + source + '\n```');
  const rest = 15000 - fences.reduce((sum, fence) => sum + fence.length + 2, 0);
  const blocks = generateArticle(rest, 7).trimEnd().split('\n\n');
  const step = Math.floor(blocks.length / (fences.length + 1));
  fences.forEach((fence, i) => blocks.splice((i + 1) * step + i, 0, fence));
  return blocks.join('\n\n') + '\n';
}

const preview = (driver) => frame(driver, 'rightFrame');
const editor = (driver) => frame(driver, 'leftFrame');

// Stamps on one clock in the main page: keys going down in the editor, the frames
// painted after each text shown and after each drawing put into the article (the end of
// a frame taken, as bench/typing.mjs does, from the main page's next animation frame).
async function instrument(driver) {
  const previewFrame = await driver.findElement({ id: 'rightFrame' });
  await driver.actions().move({ origin: previewFrame, x: 0, y: 0 }).click().perform();
  await driver.executeScript('window.bench = { keys: [], texts: [], drawings: [] }');
  await editor(driver).execute(`
    const now = () => performance.timeOrigin + performance.now();
    document.addEventListener('keydown', () => parent.bench.keys.push(now()), true);`);
  await preview(driver).execute(`
    const now = () => performance.timeOrigin + performance.now();
    const painted = (list, entry) => parent.requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => list.push({ ...entry, at: now() });
      channel.port2.postMessage(0);
    });
    const show = showConversion;
    showConversion = (result) => {
      show(result);
      painted(parent.bench.texts, { length: postprocessMarkdown.length });
    };
    new MutationObserver((records) => {
      if (records.some((record) => [...record.addedNodes].some((node) => node.localName === 'svg'))) {
        painted(parent.bench.drawings, { draws: diagramDrawCount });
      }
    }).observe(document.body, { subtree: true, childList: true });`);
}

// From the main page or, with `parent.`, from the editor's frame.
const PREVIEW = "(window.bench ? window : parent).document.getElementById('rightFrame').contentWindow";

async function settle(driver) {
  await waitFor(() => driver.executeScript(`const p = ${PREVIEW}; return !p.renderQueue.busy() && !p.diagramsDrawing`),
    60000, 'the preview');
  await new Promise((resolve) => setTimeout(resolve, 300));
}

const drawCount = (driver) => driver.executeScript(`return ${PREVIEW}.diagramDrawCount`);

// Types KEYS characters at (line, ch) of the editor, each once the last is painted.
async function typeAt(driver, article, line, ch, inside) {
  await editor(driver).execute('setContent(arguments[0]); editor.setCursor(arguments[1], arguments[2]); editor.focus();',
    article, line, ch);
  await waitFor(() => driver.executeScript(`return ${PREVIEW}.document.querySelectorAll('#tavrin .mermaid-diagram > svg').length`
    + ' === arguments[0]', article.includes('```mermaid') ? diagramSources.length : 0), 60000, 'the diagrams');
  await settle(driver);
  await driver.executeScript('bench.keys = []; bench.texts = []; bench.drawings = []');
  const startDraws = await drawCount(driver);
  const rows = [];
  let lastLength = await preview(driver).execute('return postprocessMarkdown.length');
  await editor(driver).within(async () => {
    for (let index = 1; index <= keys; index += 1) {
      const drawsBefore = await drawCount(driver);
      await driver.actions().sendKeys('x').perform();
      const length = lastLength + 1;
      await waitFor(() => driver.executeScript('return parent.bench.texts.some((t) => t.length === arguments[0])', length),
        60000, 'the text');
      if (inside) {
        await waitFor(() => driver.executeScript(
          'return parent.bench.drawings.some((d) => d.draws > arguments[0])', drawsBefore), 60000, 'the drawing');
      }
      await settle(driver);
      const { keys: down, texts, drawings } = await driver.executeScript('return parent.bench');
      const key = down[down.length - 1];
      const text = texts.find((t) => t.length === length);
      const drawing = drawings.find((d) => d.draws > drawsBefore);
      rows.push({ text: text.at - key, drawing: drawing ? drawing.at - key : undefined,
        draws: (await drawCount(driver)) - drawsBefore });
      lastLength = length;
    }
  });
  return { rows, draws: (await drawCount(driver)) - startDraws };
}

const ms = (value) => (value === undefined || Number.isNaN(value) ? '-' : `${value.toFixed(0)} ms`);
const figures = (values) => `median ${ms(percentile(values, 0.5))}, p95 ${ms(percentile(values, 0.95))}`;

const app = await launch();
try {
  const { driver } = app;
  await waitFor(() => preview(driver).execute('return typeof diagramDrawCount === "number" && renderCount() >= 1'), 30000, 'the preview');
  await instrument(driver);
  const article = articleWithDiagrams();
  const lines = article.split('\n');
  // A paragraph line in the middle; the first diagram's "Start" label.
  const paragraph = lines.findIndex((line, i) => i > lines.length / 2 && /^[^`#>|\-*\d\s!]/.test(line) && line.length > 20);
  const label = lines.findIndex((line) => line.includes('A[Start]'));
  console.log(`article: ${article.length} characters, ${diagramSources.length} diagrams, ${keys} keys each`);
  const outside = await typeAt(driver, article, paragraph, 5, false);
  console.log(`typing outside the diagrams: key to text painted ${figures(outside.rows.map((r) => r.text))}; `
    + `diagrams drawn ${outside.draws} for ${keys} keys`);
  const plain = await typeAt(driver, articleWithDiagrams('text'), paragraph, 5, false);
  console.log(`the same text, diagrams as code: key to text painted ${figures(plain.rows.map((r) => r.text))}`);
  const inside = await typeAt(driver, article, label, lines[label].indexOf('Start') + 5, true);
  console.log(`typing inside a diagram:     key to text painted ${figures(inside.rows.map((r) => r.text))}; `
    + `key to diagram painted ${figures(inside.rows.map((r) => r.drawing).filter((v) => v !== undefined))}; `
    + `diagrams drawn ${inside.draws} for ${keys} keys`);
} finally {
  await app.quit();
}
