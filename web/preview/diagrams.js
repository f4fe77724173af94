// Draws the article's diagrams (the places render/diagram-source.js leaves for them)
// after each render, apart from the conversion: one diagram at a time, and only once
// renders have paused, so typing goes on undisturbed. A diagram is drawn only when
// its element has not yet shown the drawing of its source in the current diagram look:
// the patcher keeps an unchanged block's element, so typing elsewhere draws nothing.
// Drawings are kept by source and look too, so a block that is parsed anew (a whole
// render, a moved diagram) gets its drawing back without drawing.
//
// The drawing itself happens out of this page's process (the host's drawing page, in a
// web process of its own, within a time budget): this page only waits for the SVG text
// and puts it in, so a diagram whose layout explodes holds neither the preview nor the
// editor. A source whose drawing passed the budget shows a message in its place and is
// not drawn again until it changes, at this start or a later one (the host remembers).
//
// createDiagramDrawer({ drawSource, readTheme }) with
//   drawSource(request) completes with the drawing of { source, id, theme, themeVariables }:
//                      { svg } | { error, line } | { refused } | { timedOut, remembered? }
//   readTheme(article) gives the look, as diagramTheme() in diagram-source.js makes it
// gives { schedule(article), settled(), busy(), draws() }.

import { drawingNodes } from './drawing-markup.js';
import { DIAGRAM_CLASS, diagramRefusal } from '../render/diagram-source.js';

// Drawings kept for sources no longer in the article; older ones go first.
const KEPT_DRAWINGS = 64;

// Shown in the place of a diagram whose drawing passed its time budget.
export const DIAGRAM_TIMEOUT_TEXT = '图表绘制超时，未绘制';

// Characters of a failure's text shown.
const MESSAGE_LIMIT = 2000;

// How long renders must have paused before a diagram is drawn anew.
const QUIET_MS = 300;

export function createDiagramDrawer({ drawSource, readTheme }) {
  const kept = new Map();
  const shown = new WeakMap();
  let draws = 0;
  let serial = 0;
  let running = null;
  let again = null;

  function keep(key, result) {
    kept.delete(key);
    kept.set(key, result);
    while (kept.size > KEPT_DRAWINGS) kept.delete(kept.keys().next().value);
  }

  async function draw(source, look) {
    const refusal = diagramRefusal(source);
    if (refusal) return { refused: refusal };
    serial += 1;
    try {
      const answer = await drawSource({
        source, id: `tavrin-diagram-${serial}`, theme: look.theme, themeVariables: look.themeVariables,
      });
      if (!answer || !answer.remembered) draws += 1;
      if (answer && answer.timedOut) return { refused: DIAGRAM_TIMEOUT_TEXT };
      if (answer && (typeof answer.svg === 'string' || typeof answer.refused === 'string')) return answer;
      if (answer && typeof answer.error === 'string') {
        return { error: answer.error.slice(0, MESSAGE_LIMIT), line: Number.isInteger(answer.line) ? answer.line : null };
      }
      return { error: '绘制结果无法读取', line: null };
    } catch (error) {
      const message = error && error.message ? error.message : String(error);
      return { error: message.slice(0, MESSAGE_LIMIT), line: null };
    }
  }

  function show(element, result) {
    keepingViewPlace(element, () => {
      element.replaceChildren(result.svg !== undefined ? drawingNodes(result.svg, element.ownerDocument) : messageBox(result));
    });
  }

  // A drawing arrives some time after the text around it was painted: when the diagram
  // lies above what the reader sees, the view is moved by as much as the diagram grew
  // or shrank, so the text in view stays where it is.
  function keepingViewPlace(element, change) {
    const scroller = element.ownerDocument.scrollingElement;
    const above = scroller && element.getBoundingClientRect().bottom <= 0;
    const before = above ? element.offsetHeight : 0;
    change();
    if (above) scroller.scrollTop += element.offsetHeight - before;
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

  // Drawings are made one at a time, each taking a while (hundreds of ms for a flowchart
  // on a slow machine), so a diagram that needs one waits until renders have paused
  // this long: typing inside a diagram does not queue a drawing at each key.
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
        result = await draw(source, look);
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
