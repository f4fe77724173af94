// Draws the article's diagrams (the places render/diagram-source.js leaves for them)
// after each render, apart from the conversion: one diagram at a time, and only once
// renders have paused, so typing goes on undisturbed. A diagram is drawn only when
// its element has not yet shown the drawing of its source in the current diagram look:
// the patcher keeps an unchanged block's element, so typing elsewhere draws nothing.
// Drawings are kept by source and look too, so a block that is parsed anew (a whole
// render, a moved diagram) gets its drawing back without drawing.
//
// createDiagramDrawer({ loadLibrary, readTheme }) with
//   loadLibrary()      completes with the drawing library (loaded on first need)
//   readTheme(article) gives the look, as diagramTheme() in diagram-source.js makes it
// gives { schedule(article), settled(), busy(), draws() }.

import { drawingNodes } from './drawing-markup.js';
import { DIAGRAM_CLASS, diagramLimits, diagramRefusal, errorLine } from '../render/diagram-source.js';

// Drawings kept for sources no longer in the article; older ones go first.
const KEPT_DRAWINGS = 64;

// Characters of the library's error message shown.
const MESSAGE_LIMIT = 2000;

// How long renders must have paused before a diagram is drawn anew.
const QUIET_MS = 300;

// The drawing's nodes, as the library's diagram kinds mark them.
const NODE_QUERY = 'g.node, g.actor, .mindmap-node, g.classGroup, g.stateGroup, .er.entityBox, rect.task, .pieCircle';

export function createDiagramDrawer({ loadLibrary, readTheme }) {
  const kept = new Map();
  const shown = new WeakMap();
  let draws = 0;
  let serial = 0;
  let running = null;
  let again = null;
  let initialisedLook = null;

  function keep(key, result) {
    kept.delete(key);
    kept.set(key, result);
    while (kept.size > KEPT_DRAWINGS) kept.delete(kept.keys().next().value);
  }

  async function draw(library, source, look) {
    const refusal = diagramRefusal(source);
    if (refusal) return { refused: refusal };
    if (initialisedLook !== look.key) {
      library.initialize({
        startOnLoad: false,
        securityLevel: 'strict',
        // Text labels, never HTML in a foreignObject: the copies need them as text.
        htmlLabels: false,
        flowchart: { htmlLabels: false },
        class: { htmlLabels: false },
        state: { htmlLabels: false },
        suppressErrorRendering: true,
        maxTextSize: diagramLimits.characters,
        // What a directive in the source (%%{init: …}%%) may not change: the safety
        // settings, and text labels, which the copies need.
        // The keys that carry style text go too (themeCSS, font families, theme
        // variables): the library writes them into its style sheet, where nesting
        // ends the web process. The theme's look comes from its custom properties.
        secure: ['secure', 'securityLevel', 'startOnLoad', 'maxTextSize', 'suppressErrorRendering', 'maxEdges',
          'htmlLabels', 'flowchart', 'class', 'state', 'dompurifyConfig',
          'themeCSS', 'fontFamily', 'altFontFamily', 'themeVariables'],
        theme: look.theme,
        themeVariables: look.themeVariables,
      });
      initialisedLook = look.key;
    }
    draws += 1;
    serial += 1;
    try {
      const { svg } = await library.render(`tavrin-diagram-${serial}`, source);
      const holder = document.createElement('template');
      holder.innerHTML = svg;
      if (holder.content.querySelectorAll(NODE_QUERY).length > diagramLimits.nodes) {
        return { refused: diagramRefusal('', diagramLimits.nodes + 1) };
      }
      return { svg };
    } catch (error) {
      const message = error && error.message ? error.message : String(error);
      // The parser's message quotes the source around the fault; a long line stays long.
      return { error: message.length > MESSAGE_LIMIT ? `${message.slice(0, MESSAGE_LIMIT)}…` : message, line: errorLine(error) };
    }
  }

  function show(element, result) {
    if (result.svg !== undefined) {
      element.replaceChildren(drawingNodes(result.svg, element.ownerDocument));
      return;
    }
    element.replaceChildren(messageBox(result));
  }

  // A plain box in the diagram's place, which every copy carries as it is.
  function messageBox(result) {
    const box = document.createElement('section');
    box.className = 'mermaid-diagram-message';
    box.setAttribute('style', 'margin: 0; padding: 8px 12px; border: 1px solid #d9a0a0; border-radius: 4px; '
      + 'background-color: #fdf3f3; color: #8a2b2b; font-size: 14px; line-height: 1.5; text-align: left;');
    const title = document.createElement('p');
    title.setAttribute('style', 'margin: 0; font-weight: bold;');
    const details = document.createElement('p');
    details.setAttribute('style', 'margin: 4px 0 0; white-space: pre-wrap; font-family: monospace;');
    if (result.refused !== undefined) {
      title.textContent = result.refused;
      box.append(title);
    } else {
      title.textContent = result.line !== null ? `图表无法绘制（第 ${result.line} 行）` : '图表无法绘制';
      details.textContent = result.error;
      box.append(title, details);
    }
    return box;
  }

  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // A drawing holds the page's thread for a while (hundreds of ms for a flowchart on a
  // slow machine), so a diagram that needs one waits until renders have paused this
  // long: typing inside a diagram is not held up at each key, and the new text is
  // painted before the drawing starts.
  let lastRequest = 0;
  async function quiet() {
    for (let waited = performance.now() - lastRequest; waited < QUIET_MS; waited = performance.now() - lastRequest) {
      await sleep(QUIET_MS - waited);
    }
  }

  // What each place of the last pass showed, by position: a place whose source changed
  // shows its former drawing until the new one is ready, so the article does not jump.
  let formerResults = [];

  async function drawAll(article) {
    const places = [...article.getElementsByClassName(DIAGRAM_CLASS)];
    if (places.length === 0) return;
    const look = readTheme(article);
    const results = places.map((element) => shown.get(element)?.result);
    let library = null;
    for (const [index, element] of places.entries()) {
      const source = element.getAttribute('data-source') || '';
      const key = `${look.key}\u0000${source}`;
      if (shown.get(element)?.key === key) continue;
      let result = kept.get(key);
      if (!result) {
        const former = formerResults[index];
        if (former && element.firstChild === null) show(element, former);
        await quiet();
        // A newer article waits: this pass ends, and the next one draws that article.
        if (again) break;
        // A render in between may have taken it out; the next pass sees the new article.
        if (!element.isConnected) continue;
        try {
          library = library || await loadLibrary();
        } catch (error) {
          console.warn('图表库未能加载', error);
          return;
        }
        result = await draw(library, source, look);
      }
      keep(key, result);
      results[index] = result;
      if (!element.isConnected) continue;
      show(element, result);
      shown.set(element, { key, result });
    }
    formerResults = results.map((result, index) => result || formerResults[index]);
  }

  // Draws what the article lacks; while a pass runs, the latest article asked for is
  // drawn after it.
  function schedule(article) {
    lastRequest = performance.now();
    if (running) {
      again = article;
      return running;
    }
    running = (async () => {
      try {
        let next = article;
        while (next) {
          again = null;
          await drawAll(next);
          next = again;
        }
      } finally {
        running = null;
      }
    })();
    return running;
  }

  // Completes once nothing is left to draw.
  const settled = () => running || Promise.resolve();

  return { schedule, settled, busy: () => running !== null, draws: () => draws };
}

// Loads the drawing library's one-file build once, by a script element of this page.
let libraryLoad = null;

export function loadDiagramLibrary() {
  if (!libraryLoad) {
    libraryLoad = new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'vendor/mermaid/mermaid.min.js';
      script.onload = () => (window.mermaid ? resolve(window.mermaid) : reject(new Error('mermaid did not load')));
      script.onerror = () => reject(new Error('vendor/mermaid/mermaid.min.js did not load'));
      document.head.appendChild(script);
    });
    libraryLoad.catch(() => { libraryLoad = null; });
  }
  return libraryLoad;
}
