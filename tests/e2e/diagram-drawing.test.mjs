// Diagrams are drawn out of the page's process, within a time budget: hostile directives
// end no web process; heavy sources end with a message in the diagram's place while
// the editor and the preview go on taking keys; a source that timed out is not drawn
// again at the next start; and no copy carries a diagram's source.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { frame, launch, waitFor } from '../support/program.mjs';
import { closeAndRestart, typeInEditor, waitForArticle } from '../support/workbench.mjs';
import { convert } from '../support/preview-driver.mjs';
import { braceDepth } from '../support/brace-depth.mjs';

const processEnd = /process ended unexpectedly/;
const TIMEOUT_TEXT = '图表绘制超时，未绘制';

let app;

before(async () => {
  app = await launch();
  await waitForArticle(app.driver);
});

after(() => app?.quit());

// Each case's article has a paragraph of its own, by which its render is told apart.
let articles = 0;
function article(source) {
  articles += 1;
  return `# Diagram\n\nBefore ${articles}.\n\n\`\`\`mermaid\n${source}\n\`\`\`\n\nAfter`;
}

// Puts the text into the editor, as the writer's own, and the cursor at its end.
function setEditorText(text) {
  return frame(app.driver, 'leftFrame').execute(
    'editor.setValue(arguments[0]); editor.execCommand("goDocEnd");', text);
}

// What the preview shows in the article's one diagram place.
function shownDiagram() {
  return frame(app.driver, 'rightFrame').execute(`
    const article = document.getElementById('tavrin');
    const place = article && article.querySelector('.mermaid-diagram');
    const paragraphs = article ? [...article.querySelectorAll(':scope > p')].map((p) => p.textContent) : [];
    if (!place) return { place: false, paragraphs };
    const svg = place.querySelector(':scope > svg');
    return {
      place: true,
      paragraphs,
      svg: Boolean(svg),
      styleText: [...place.querySelectorAll('style')].map((style) => style.textContent).join('\\n'),
      message: svg ? null : place.textContent || null,
      drawing: typeof diagramsDrawing === 'undefined' ? null : diagramsDrawing,
      draws: typeof diagramDrawCount === 'undefined' ? null : diagramDrawCount,
    };`);
}

// The result for the latest article: its diagram is drawn (or refused) once no drawing
// runs after the article was rendered.
function waitForDiagramResult(limit) {
  return waitFor(async () => {
    const shown = await shownDiagram();
    return shown.place && shown.paragraphs[0] === `Before ${articles}.` && !shown.drawing
      && (shown.svg || shown.message) ? shown : null;
  }, limit, 'the diagram or its message');
}

const deep = (open, close, count) => open.repeat(count) + ' color:red ' + close.repeat(count);

const hostileDirectives = [
  { name: 'themeCSS nested 1000 deep', source: `%%{init: {"themeCSS": "${deep('p{', '}', 1000)}"}}%%\nflowchart LR\n  A-->B` },
  { name: '@media nested 500 deep', source: `%%{init: {"themeCSS": "${deep('@media screen{', '}', 500)}"}}%%\nflowchart LR\n  A-->B` },
  { name: 'fontFamily closing the style element', source: `%%{init: {"fontFamily": "x</style><style>${'p{'.repeat(1000)}"}}%%\nflowchart LR\n  A-->B` },
  { name: 'themeVariables nested in parentheses', source: `%%{init: {"theme": "base", "themeVariables": {"primaryColor": "${'('.repeat(2000)}"}}}%%\nflowchart LR\n  A-->B` },
  { name: 'front-matter config', source: `---\nconfig:\n  themeCSS: "${deep('p{', '}', 1000)}"\n---\nflowchart LR\n  A-->B` },
  { name: 'class style nested in parentheses', source: `flowchart LR\n  A-->B\n  classDef deep fill:${'('.repeat(1000)}red\n  class A deep` },
];

for (const { name, source } of hostileDirectives) {
  test(`a hostile directive ends no web process: ${name}`, async () => {
    await setEditorText(article(source));
    const shown = await waitForDiagramResult(30000);
    assert.equal(shown.svg, true, shown.message);
    assert.deepEqual(shown.paragraphs, [`Before ${articles}.`, 'After']);
    assert.ok(braceDepth(shown.styleText) <= 64, `style nested ${braceDepth(shown.styleText)} deep`);
    const parentheses = braceDepth(shown.styleText.replace(/[{}]/g, '').replace(/\(/g, '{').replace(/\)/g, '}'));
    assert.ok(parentheses <= 64, `parentheses nested ${parentheses} deep`);
    assert.doesNotMatch(app.log(), processEnd);
  });
}

const words = (count) => Array.from({ length: count }, (_, i) => `word${i % 10}`).join(' ');
const heavySources = [
  { name: 'a flowchart label of 6,400 words', source: `flowchart TD\n  A["${words(6400)}"] --> B`, shows: TIMEOUT_TEXT },
  { name: 'a label of 5,000 characters without spaces', source: `flowchart TD\n  A["${'x'.repeat(5000)}"] --> B`, shows: TIMEOUT_TEXT },
  { name: 'a sequence message of 3,200 words', source: `sequenceDiagram\n  Alice->>Bob: ${words(3200)}`, shows: TIMEOUT_TEXT },
  { name: 'a mind map with 998 children', source: `mindmap\n  root\n${Array.from({ length: 998 }, (_, i) => `    child${i}`).join('\n')}`, shows: TIMEOUT_TEXT },
  { name: 'a flowchart of 32 nodes and 499 edges', source: `flowchart TD\n${Array.from({ length: 499 }, (_, i) => `  n${i % 32} --> n${(i * 7 + 3) % 32}`).join('\n')}`, shows: TIMEOUT_TEXT },
  { name: 'a state diagram of 100 states and 2,500 transitions', source: `stateDiagram-v2\n${Array.from({ length: 2500 }, (_, i) => `  s${i % 100} --> s${(i * 13 + 1) % 100}`).join('\n')}`, shows: '图表超过 1,000 条连线' },
  { name: 'a timeline of 3,000 events', source: `timeline\n  title History\n${Array.from({ length: 3000 }, (_, i) => `  ${i} : e${i % 10}`).join('\n')}`, shows: '图表超过 1,000 个节点' },
  { name: '40,000 "|"', source: `flowchart TD\n  ${'|'.repeat(40000)}`, shows: null },
];

for (const { name, source, shows } of heavySources) {
  test(`a heavy source is bounded in time and the editor takes keys meanwhile: ${name}`, async () => {
    await setEditorText(article(source));
    // Typed while the diagram is still being drawn: the editor and the preview follow.
    await typeInEditor(app.driver, 'Z');
    await waitFor(async () => (await shownDiagram()).paragraphs[1] === 'AfterZ', 10000, 'the typed key in the preview');
    const shown = await waitForDiagramResult(60000);
    if (shows) assert.ok((shown.message || '').includes(shows), `${name}: ${shown.message}`);
    assert.deepEqual(shown.paragraphs, [`Before ${articles}.`, 'AfterZ']);
    assert.doesNotMatch(app.log(), /the window's web process ended unexpectedly/);
  });
}

test('a source that timed out is not drawn again at the next start, and is once it changes', async () => {
  const slow = `flowchart TD\n  A["${'y'.repeat(5000)}"] --> B`;
  await setEditorText(article(slow));
  const first = await waitForDiagramResult(60000);
  assert.equal(first.message, TIMEOUT_TEXT);
  await closeAndRestart(app);
  await waitForArticle(app.driver);
  const again = await waitForDiagramResult(30000);
  assert.equal(again.message, TIMEOUT_TEXT);
  assert.equal(again.draws, 0);
  await setEditorText(article('flowchart TD\n  A[Changed] --> B'));
  const changed = await waitFor(async () => {
    const shown = await shownDiagram();
    return shown.svg ? shown : null;
  }, 30000, 'the changed source drawn');
  assert.equal(changed.draws, 1);
});

test('no copy carries a diagram source', async () => {
  const sources = ['flowchart LR\n  A[Secret plan] --> B\n  %% a private note', 'flowchart TD\n  A --> --> ((',
    'pie title P\n  "a" : 1'];
  await setEditorText(`# Copies\n\n${sources.map((source) => `\`\`\`mermaid\n${source}\n\`\`\`\n`).join('\n')}\nEnd`);
  await waitFor(() => frame(app.driver, 'rightFrame').execute(`
    const places = [...document.querySelectorAll('#tavrin .mermaid-diagram')];
    return places.length === 3 && !diagramsDrawing && places.every((place) => place.firstElementChild);`),
  30000, 'the diagrams');
  for (const converter of ['getContentForGzh', 'getContent', 'getContentWithMathImg', 'getContentForMedium']) {
    const html = await convert(app.driver, converter);
    assert.equal(typeof html, 'string', converter);
    assert.ok(!html.includes('data-source'), converter);
    assert.ok(!html.includes('a private note'), converter);
  }
});
