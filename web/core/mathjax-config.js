// The typesetter's configuration, which a page puts on its window before MathJax loads.

import { formulaCache } from './formula-cache.js';

// Makes the wrapper element the formula's output: a display formula becomes a section of
// class "block-equation", an inline one a span of class "inline-equation", each holding
// the typesetter's container, which keeps the TeX source in its attribute `math`.
export function wrapTypesetFormula(math, doc) {
  const adaptor = doc.adaptor;
  const container = math.typesetRoot;
  if (!container || adaptor.kind(container) !== 'mjx-container') return;
  adaptor.setAttribute(container, 'math', math.math);
  // The engine writes an inline style set through the style object into the attribute
  // list only when the attribute is first read, which a copy of kept output has done
  // earlier. Writing it now, after `math`, gives every formula the same attribute order.
  const style = container.getAttribute('style');
  if (style !== null) {
    container.removeAttribute('style');
    container.setAttribute('style', style);
  }
  const wrapper = math.display
    ? adaptor.node('section', { class: 'block-equation' })
    : adaptor.node('span', { class: 'inline-equation' });
  adaptor.append(wrapper, container);
  math.typesetRoot = wrapper;
}

export const mathJaxConfig = {
  tex: {
    inlineMath: [['$', '$'], ['\\(', '\\)']],
    displayMath: [['$$', '$$'], ['\\[', '\\]']],
    processEscapes: true,
  },
  svg: {
    // Every formula carries its own glyphs, so one svg can be copied out on its own.
    fontCache: 'none',
  },
  options: {
    renderActions: {
      // Compiling waits for the metrics, so formulas typeset before can be reused
      // (core/formula-cache.js); a single formula converted on its own compiles here.
      compile: [20, () => {}, (math, doc) => doc.compileMath(math)],
      reuseFormulas: [101, (doc) => formulaCache.reuseOrCompile(doc), () => {}, false],
      keepFormulas: [160, (doc) => formulaCache.keepNew(doc), () => {}, false],
      // After typesetting (150), before the output goes into the page (200).
      addContainer: [
        190,
        (doc) => {
          for (const math of doc.math) wrapTypesetFormula(math, doc);
        },
        (math, doc) => wrapTypesetFormula(math, doc),
      ],
    },
  },
};
