// A drawing's SVG text made into nodes for the preview, with every style text in it
// bounded in nesting first (core/css-nesting-bound.js): its style elements, and any
// attribute whose value nests deeper than the bound (a style attribute, a presentation
// attribute the engine reads as a style value) is left out whole. The text is parsed
// in a template, whose document applies no style, so nothing reaches the engine's style
// handling before the bound.

import { boundCssNesting } from '../core/css-nesting-bound.js';
import { boundStyleElements } from '../core/style-nesting.js';

// Characters that open a block in a style value; an attribute without one nests nothing.
const OPENS_BLOCK = /[{([]/;

export function drawingNodes(svgText, doc) {
  const holder = doc.createElement('template');
  holder.innerHTML = svgText;
  const content = holder.content;
  boundStyleElements(content);
  for (const element of content.querySelectorAll('*')) {
    for (const { name, value } of [...element.attributes]) {
      if (OPENS_BLOCK.test(value) && boundCssNesting(value).dropped) element.removeAttribute(name);
    }
  }
  return content;
}
