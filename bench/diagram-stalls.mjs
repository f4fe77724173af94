#!/usr/bin/env node
// The page's longest stall while heavy diagram sources are drawn, in the real program.
// For each source the article (a heading, a paragraph, the diagram, a paragraph) is put
// into the editor and a meter in the main page (whose thread the editor and the preview
// share) notes the longest stretch in which it could not run a timer task, until the
// diagram's place shows its drawing or a message; it prints that stall, the time until
// the place was settled and what it shows. Sources past the bounds of
// render/diagram-source.js are refused at once; the others are drawn on the page's
// thread, so their layout time is the stall.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/diagram-stalls.mjs
//   ONLY='timeline|40,000'   (the sources whose names match)
import { installStallMeter } from '../tests/support/measures.mjs';
import { frame, launch, waitFor } from '../tests/support/program.mjs';
import { waitForArticle } from '../tests/support/workbench.mjs';

const words = (count) => Array.from({ length: count }, (_, i) => `word${i % 10}`).join(' ');
const lines = (count, line) => Array.from({ length: count }, (_, i) => line(i)).join('\n');

const sources = [
  ['flowchart label, 1,600 words', `flowchart TD\n  A["${words(1600)}"] --> B`],
  ['flowchart label, 3,200 words', `flowchart TD\n  A["${words(3200)}"] --> B`],
  ['flowchart label, 6,400 words', `flowchart TD\n  A["${words(6400)}"] --> B`],
  ['label of 5,000 characters, no spaces', `flowchart TD\n  A["${'x'.repeat(5000)}"] --> B`],
  ['sequence message, 3,200 words', `sequenceDiagram\n  Alice->>Bob: ${words(3200)}`],
  ['mind map, 998 children', `mindmap\n  root\n${lines(998, (i) => `    child${i}`)}`],
  ['flowchart, 32 nodes and 499 edges', `flowchart TD\n${lines(499, (i) => `  n${i % 32} --> n${(i * 7 + 3) % 32}`)}`],
  ['state diagram, 100 states, 2,500 transitions', `stateDiagram-v2\n${lines(2500, (i) => `  s${i % 100} --> s${(i * 13 + 1) % 100}`)}`],
  ['timeline, 3,000 events', `timeline\n  title History\n${lines(3000, (i) => `  ${i} : e${i % 10}`)}`],
  ['40,000 "|"', `flowchart TD\n  ${'|'.repeat(40000)}`],
  ['40,000 "{"', `flowchart TD\n  ${'{'.repeat(40000)}`],
  ['40,000 "<"', `flowchart TD\n  ${'<'.repeat(40000)}`],
];

const only = process.env.ONLY ? new RegExp(process.env.ONLY) : null;
const chosen = sources.filter(([name]) => !only || only.test(name));

const app = await launch();
try {
  await waitForArticle(app.driver);
  await installStallMeter(app.driver);
  console.log('source                                        longest stall   settled after   shows');
  let worst = 0;
  for (const [name, source] of chosen) {
    const article = `# Diagram\n\nBefore.\n\n\`\`\`mermaid\n${source}\n\`\`\`\n\nAfter.\n`;
    await app.driver.executeScript('window.meter = benchStallMeter(); window.benchStarted = performance.now();');
    await frame(app.driver, 'leftFrame').execute('editor.setValue(arguments[0])', article);
    const shown = await waitFor(() => frame(app.driver, 'rightFrame').execute(`
      const place = document.querySelector('#tavrin .mermaid-diagram');
      if (!place || diagramsDrawing || !place.firstElementChild) return null;
      return place.querySelector(':scope > svg') ? 'drawing' : place.textContent.slice(0, 30);`), 180000, name);
    const { stall, settled } = await app.driver.executeScript(`
      const figures = { stall: window.meter.longest(), settled: performance.now() - window.benchStarted };
      window.meter.stop();
      return figures;`);
    worst = Math.max(worst, stall);
    console.log(`${name.padEnd(46)}${`${stall.toFixed(0)} ms`.padStart(13)}${`${(settled / 1000).toFixed(1)} s`.padStart(16)}   ${shown}`);
  }
  console.log(`longest stall over all sources: ${worst.toFixed(0)} ms`);
} finally {
  await app.quit();
}
