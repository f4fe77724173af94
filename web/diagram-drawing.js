// The drawing page: the host loads it in an off-screen view of a web process of its
// own and calls drawDiagram(request) with one source at a time (drawing/mermaid-drawing.js).
// It has no bridge and reaches nothing; the library comes with the page.

import { createMermaidDrawing } from './drawing/mermaid-drawing.js';

const drawing = createMermaidDrawing(window.mermaid, document);

Object.assign(window, { drawDiagram: drawing.draw });
