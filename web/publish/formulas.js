// Typeset formulas carried out of the preview. The typesetter's own style sheet does
// not travel with a copy (nor does html2canvas lay its containers out as that sheet
// does), so every output takes each formula's container out and puts in its wrapper
// what the receiving side can show: the bare drawing, an image, a placeholder or text.

// Replaces every formula container of `root` by what `make(container, wrapper)` builds
// from it, put last in the same wrapper. A container left without a wrapper, or for
// which `make` builds nothing, is only removed.
export function flattenFormulas(root, make = formulaDrawing) {
  for (const container of [...root.querySelectorAll('mjx-container')]) {
    const wrapper = container.parentNode;
    const replacement = wrapper ? make(container, wrapper) : null;
    container.remove();
    if (wrapper && replacement) wrapper.appendChild(replacement);
  }
}

// The formula's SVG alone, sized by inline style; a display formula's wrapper centres it.
export function formulaDrawing(container, wrapper) {
  const svg = [...container.children].find((child) => child.localName === 'svg');
  if (!svg) return null;
  for (const dimension of ['width', 'height']) {
    const value = svg.getAttribute(dimension);
    if (value === null) continue;
    svg.style.setProperty(dimension, value);
    svg.removeAttribute(dimension);
  }
  if (wrapper.classList.contains('block-equation')) centreDisplayFormula(wrapper);
  return svg;
}

// In the preview the typesetter's own block centres a display formula; outside it its
// wrapper does, keeping whatever style the wrapper already carries (the theme's, where
// it was written in) and its space below if it has one.
export function centreDisplayFormula(wrapper) {
  const hadMarginBelow = wrapper.style.getPropertyValue('margin-bottom') !== '';
  wrapper.style.setProperty('text-align', 'center');
  if (!hadMarginBelow) wrapper.style.setProperty('margin-bottom', '1rem');
}

// The formula as an image of its own self-contained SVG.
export function formulaAsSvgImage(container) {
  const image = container.ownerDocument.createElement('img');
  const svg = container.firstElementChild;
  image.setAttribute('src', 'data:image/svg+xml,' + encodeURIComponent(svg ? svg.outerHTML : ''));
  return image;
}

// The placeholder Zhihu's editor takes: the formula's TeX source in `alt`.
export function formulaAsTexPlaceholder(container) {
  const image = container.ownerDocument.createElement('img');
  image.setAttribute('alt', container.getAttribute('math') || '');
  image.setAttribute('data-eeimg', 'true');
  image.setAttribute('style', 'margin: 0 auto; width: auto; max-width: 100%;');
  return image;
}

// The formula's TeX source as text, without delimiters.
export function formulaAsSource(container) {
  return container.ownerDocument.createTextNode(container.getAttribute('math') || '');
}
