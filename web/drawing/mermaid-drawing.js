// Draws one diagram source with the drawing library into SVG text. It runs in the
// drawing page, which the host keeps in a web process of its own and ends when a
// drawing passes its time budget; the preview only ever receives the text.
//
// createMermaidDrawing(library) gives draw({ source, id, theme, themeVariables }),
// which completes with { svg } | { error, line } | { refused }.

import { diagramLimits, diagramRefusal, errorLine } from '../render/diagram-source.js';

// Characters of the library's error message kept.
const MESSAGE_LIMIT = 2000;

// The drawing's nodes, as the library's diagram kinds mark them.
const NODE_QUERY = 'g.node, g.actor, .mindmap-node, g.classGroup, g.stateGroup, .er.entityBox, rect.task, .pieCircle';

// What a directive in the source (%%{init: …}%%, or a front-matter config) may not
// change: the safety settings; text labels, which the copies need; and every key that
// carries style text (themeCSS, font families, theme variables), which the library
// writes into its style sheet: nested deep enough, that ends the web process. The
// theme's look comes from its custom properties instead.
export const SECURE_KEYS = Object.freeze(['secure', 'securityLevel', 'startOnLoad', 'maxTextSize',
  'suppressErrorRendering', 'maxEdges', 'htmlLabels', 'flowchart', 'class', 'state', 'dompurifyConfig',
  'themeCSS', 'fontFamily', 'altFontFamily', 'themeVariables']);

export function createMermaidDrawing(library, doc) {
  let initialisedLook = null;

  function initialise(theme, themeVariables) {
    const look = theme + JSON.stringify(themeVariables);
    if (initialisedLook === look) return;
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
      secure: [...SECURE_KEYS],
      theme,
      themeVariables,
    });
    initialisedLook = look;
  }

  async function draw({ source, id, theme, themeVariables }) {
    const refusal = diagramRefusal(source);
    if (refusal) return { refused: refusal };
    initialise(theme, themeVariables || {});
    try {
      const { svg } = await library.render(id, source);
      const holder = doc.createElement('template');
      holder.innerHTML = svg;
      if (holder.content.querySelectorAll(NODE_QUERY).length > diagramLimits.nodes) {
        return { refused: diagramRefusal('', { nodes: diagramLimits.nodes + 1, edges: 0 }) };
      }
      return { svg };
    } catch (error) {
      const message = error && error.message ? error.message : String(error);
      // The parser's message quotes the source around the fault; a long line stays long.
      return { error: message.length > MESSAGE_LIMIT ? `${message.slice(0, MESSAGE_LIMIT)}…` : message, line: errorLine(error) };
    }
  }

  return { draw };
}
