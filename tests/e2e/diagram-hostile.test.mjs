// Diagrams from hostile sources: directives that carry style text end no web process
// (the keys are dropped, and a drawing's own style text is bounded before it enters the
// preview), and no copy carries a diagram's source.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { frame, launch, waitFor } from '../support/program.mjs';
import { waitForArticle } from '../support/workbench.mjs';
import { convert } from '../support/preview-driver.mjs';
import { braceDepth } from '../support/brace-depth.mjs';

const processEnd = /process ended unexpectedly/;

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
