// Drawn diagrams carried out of the preview. The drawing library's SVG takes its look
// from a style sheet inside it, names its arrowheads as markers and refers to them by
// id; WeChat's editor strips all of that, and an SVG in an image has no page around it.
// So each diagram is redrawn from the live preview's SVG, whose look the engine has
// already resolved: every element that shows something, with its colours, strokes and
// fonts written in as attributes, and each arrowhead drawn as shapes of its own at the
// end of its line. The result keeps its viewBox and has a pixel width no wider than the
// article column; it needs nothing outside itself.

export const DIAGRAM_QUERY = 'section.mermaid-diagram';

// WeChat's article column, in CSS pixels.
export const WECHAT_COLUMN_WIDTH = 677;

const SVG_NS = 'http://www.w3.org/2000/svg';

// Elements that show nothing themselves or that WeChat strips; markers are drawn where
// they are used, and the rest of the look is read from the live elements.
export const LEFT_OUT = new Set([
  'style', 'defs', 'marker', 'foreignObject', 'clipPath', 'mask', 'pattern', 'linearGradient', 'radialGradient',
  'filter', 'use', 'symbol', 'script', 'title', 'desc', 'metadata', 'switch',
]);

const SHAPES = new Set(['path', 'rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon']);
const TEXTS = new Set(['text', 'tspan', 'textPath']);

const PAINT = ['fill', 'fill-opacity', 'fill-rule', 'stroke', 'stroke-width', 'stroke-opacity', 'stroke-dasharray',
  'stroke-dashoffset', 'stroke-linecap', 'stroke-linejoin', 'opacity'];
const FONT = ['font-family', 'font-size', 'font-weight', 'font-style', 'text-anchor', 'dominant-baseline',
  'letter-spacing', 'text-decoration'];
const INHERITED = ['color', 'font-family', 'font-size', 'font-weight', 'font-style'];

// Values that need not be written: the initial ones, which the copy's shapes take, since
// no element around them sets these (fill and stroke are always written).
const INITIAL = {
  'fill-opacity': '1', 'fill-rule': 'nonzero', 'stroke-width': '1px', 'stroke-opacity': '1', 'stroke-dasharray': 'none',
  'stroke-dashoffset': '0px', 'stroke-linecap': 'butt', 'stroke-linejoin': 'miter', 'opacity': '1',
  'font-weight': '400', 'font-style': 'normal', 'text-anchor': 'start', 'dominant-baseline': 'auto',
  'letter-spacing': 'normal', 'text-decoration': 'none',
};

// Attributes that refer to something by id, carry the drawing library's names for its
// style rules, run script, or hold its long layout records (data attributes of its own,
// which nothing reads in a copy).
function keptAttribute(name, value) {
  if (name === 'class' || name === 'id' || name === 'style' || name.startsWith('on')) return false;
  if (name === 'href' || name === 'xlink:href' || name.startsWith('marker') || name === 'clip-path'
    || name === 'mask' || name === 'filter') return false;
  if (name.startsWith('data-') && value.length > 40) return false;
  return !/url\(/i.test(value);
}

function copyAttributes(from, to) {
  for (const { name, value } of from.attributes) {
    if (keptAttribute(name, value)) to.setAttribute(name, value);
  }
}

// A paint that points at a gradient of the drawing becomes the gradient's first colour;
// any other reference, no paint.
function plainPaint(value, svg) {
  const id = markerId(value);
  let gradient = id ? svg.querySelector(`[id="${id.replace(/["\\]/g, '')}"]`) : null;
  for (let hops = 0; gradient && hops < 4 && !gradient.querySelector('stop'); hops += 1) {
    const next = markerId(`url(${gradient.getAttribute('href') || gradient.getAttribute('xlink:href') || ''})`);
    gradient = next ? svg.querySelector(`[id="${next.replace(/["\\]/g, '')}"]`) : null;
  }
  const stop = gradient ? gradient.querySelector('stop') : null;
  if (!stop) return 'none';
  return svg.ownerDocument.defaultView.getComputedStyle(stop).getPropertyValue('stop-color') || 'none';
}

function writeLook(live, copy, properties, parentStyle, svg) {
  const style = live.ownerDocument.defaultView.getComputedStyle(live);
  for (const property of properties) {
    let value = style.getPropertyValue(property);
    if (/url\(/i.test(value)) value = property === 'fill' || property === 'stroke' ? plainPaint(value, svg) : '';
    if (value === '') continue;
    if (parentStyle ? parentStyle.getPropertyValue(property) === value : INITIAL[property] === value) continue;
    copy.setAttribute(property, value);
  }
  return style;
}

// The marker's id a `url(#id)` value names, or null.
function markerId(value) {
  const found = /url\(\s*["']?#([^"')]+)["']?\s*\)/.exec(value || '');
  return found ? found[1] : null;
}

// The end points of a line and the direction of the line there, in degrees.
function lineEnds(element) {
  if (element.localName === 'line') {
    const [x1, y1, x2, y2] = ['x1', 'y1', 'x2', 'y2'].map((name) => element[name].baseVal.value);
    const angle = (Math.atan2(y2 - y1, x2 - x1) * 180) / Math.PI;
    return { start: { x: x1, y: y1, angle }, end: { x: x2, y: y2, angle } };
  }
  if (typeof element.getTotalLength !== 'function') return null;
  const length = element.getTotalLength();
  const step = Math.min(length, 0.5);
  const at = (distance) => element.getPointAtLength(Math.max(0, Math.min(length, distance)));
  const direction = (a, b) => (a.x === b.x && a.y === b.y ? 0 : (Math.atan2(b.y - a.y, b.x - a.x) * 180) / Math.PI);
  const first = at(0);
  const last = at(length);
  return {
    start: { x: first.x, y: first.y, angle: direction(first, at(step)) },
    end: { x: last.x, y: last.y, angle: direction(at(length - step), last) },
  };
}

const round = (number) => Math.round(number * 1000) / 1000;

// The marker's shapes as a group of their own placed where the marker shows: its
// reference point on the line's end, turned along the line, scaled as the marker is.
function drawnMarker(marker, line, lineStyle, end, side, build) {
  const orient = marker.getAttribute('orient') || '0';
  let angle = Number.parseFloat(orient) || 0;
  if (orient === 'auto' || orient === 'auto-start-reverse') {
    angle = end.angle + (orient === 'auto-start-reverse' && side === 'start' ? 180 : 0);
  }
  const box = marker.viewBox && marker.viewBox.baseVal;
  const width = marker.markerWidth.baseVal.value;
  const height = marker.markerHeight.baseVal.value;
  let scale = box && box.width > 0 && box.height > 0 ? Math.min(width / box.width, height / box.height) : 1;
  // markerUnits="strokeWidth" (2), the default, scales with the line's stroke.
  if (marker.markerUnits.baseVal !== 1) scale *= Number.parseFloat(lineStyle.getPropertyValue('stroke-width')) || 1;
  const group = line.ownerDocument.createElementNS(SVG_NS, 'g');
  const own = line.getAttribute('transform');
  const place = `translate(${round(end.x)} ${round(end.y)}) rotate(${round(angle)}) scale(${round(scale)}) `
    + `translate(${round(-marker.refX.baseVal.value)} ${round(-marker.refY.baseVal.value)})`;
  group.setAttribute('transform', own ? `${own} ${place}` : place);
  group.setAttribute('data-arrowhead', '');
  for (const child of marker.children) {
    const shape = build(child, null);
    if (shape) group.appendChild(shape);
  }
  return group;
}

// The drawing of `liveSvg` (an SVG in the preview's document) as a new self-contained
// SVG element of `doc`, at most `maxWidth` pixels wide.
export function flattenDiagramSvg(liveSvg, doc = liveSvg.ownerDocument, maxWidth = WECHAT_COLUMN_WIDTH) {
  const view = liveSvg.ownerDocument.defaultView;
  const markers = new Map([...liveSvg.querySelectorAll('marker[id]')].map((marker) => [marker.id, marker]));

  const build = (live, parentStyle) => {
    const name = live.localName;
    if (LEFT_OUT.has(name) || live.namespaceURI !== SVG_NS) return null;
    const style = view.getComputedStyle(live);
    if (style.getPropertyValue('display') === 'none') return null;
    const copy = doc.createElementNS(SVG_NS, name);
    copyAttributes(live, copy);
    const extras = [];
    if (SHAPES.has(name)) {
      writeLook(live, copy, PAINT, null, liveSvg);
      for (const side of ['start', 'end']) {
        const marker = markers.get(markerId(style.getPropertyValue(`marker-${side}`)));
        const ends = marker ? lineEnds(live) : null;
        if (ends) extras.push(drawnMarker(marker, live, style, ends[side], side, build));
      }
    } else if (TEXTS.has(name)) {
      writeLook(live, copy, [...PAINT, ...FONT], name === 'text' ? null : parentStyle, liveSvg);
    } else {
      const opacity = style.getPropertyValue('opacity');
      if (opacity !== '1' && opacity !== '') copy.setAttribute('opacity', opacity);
    }
    // What inherits (fonts, and the colour that currentColor takes) is written where it
    // differs from what reaches the element, so that every element of the copy takes
    // what it has in the drawing, whatever the article around it sets (each text writes
    // its own fonts anyway).
    writeLook(live, copy, TEXTS.has(name) ? ['color'] : INHERITED, parentStyle, liveSvg);
    const background = style.getPropertyValue('background-color');
    if (background !== '' && background !== 'rgba(0, 0, 0, 0)') copy.setAttribute('style', `background-color: ${background};`);
    for (const child of live.childNodes) {
      if (child.nodeType === 3) copy.appendChild(doc.createTextNode(child.data));
      else if (child.nodeType === 1) {
        const built = build(child, style);
        if (built) copy.appendChild(built);
      }
    }
    if (extras.length === 0) return copy;
    const fragment = doc.createDocumentFragment();
    fragment.append(copy, ...extras);
    return fragment;
  };

  const root = doc.createElementNS(SVG_NS, 'svg');
  copyAttributes(liveSvg, root);
  root.setAttribute('xmlns', SVG_NS);
  const style = view.getComputedStyle(liveSvg);
  for (const property of INHERITED) root.setAttribute(property, style.getPropertyValue(property));
  for (const child of liveSvg.childNodes) {
    if (child.nodeType !== 1) continue;
    const built = build(child, style);
    if (built) root.appendChild(built);
  }
  const background = style.getPropertyValue('background-color');
  // As shown in the preview, no wider than the column, in pixels: WeChat ignores
  // relative widths and maximum widths.
  const shown = liveSvg.getBoundingClientRect();
  const box = liveSvg.viewBox.baseVal;
  let width = shown.width > 0 ? shown.width : (box && box.width) || maxWidth;
  let height = shown.height > 0 ? shown.height : (box && box.width ? (width * box.height) / box.width : 0);
  if (width > maxWidth) {
    height = (height * maxWidth) / width;
    width = maxWidth;
  }
  width = Math.round(width * 10000) / 10000;
  height = Math.round(height * 10000) / 10000;
  root.setAttribute('width', String(width));
  root.setAttribute('height', String(height));
  const look = [`width: ${width}px`, `height: ${height}px`];
  if (background && background !== 'rgba(0, 0, 0, 0)' && background !== 'transparent') {
    look.push(`background-color: ${background}`);
  }
  root.setAttribute('style', look.join('; ') + ';');
  return root;
}

// The live diagrams of the preview's article, in order, paired with the places in a copy
// of it (the copy keeps the article's order): [{ place, svg }] for those drawn. Every
// place of the copy loses the source the preview draws from: a copy carries only the
// drawing (or the message shown in its place).
export function drawnDiagrams(article, copy) {
  const live = article.querySelectorAll(DIAGRAM_QUERY);
  const places = copy.querySelectorAll(DIAGRAM_QUERY);
  for (const place of places) place.removeAttribute('data-source');
  const pairs = [];
  places.forEach((place, index) => {
    const svg = live[index] ? live[index].querySelector(':scope > svg') : null;
    if (svg) pairs.push({ place, svg });
  });
  return pairs;
}

// Makes each drawn diagram's stand-in at once, from the article as it is at the call,
// and takes the copied drawings out of the copy (so that no step which writes a theme's
// rules in spends time on them); returns the function that puts the stand-ins in. A
// diagram shown as a message box stays as it is.
export function setDiagramsAside(article, copy, make) {
  const made = drawnDiagrams(article, copy).map(({ place, svg }) => {
    place.replaceChildren();
    return { place, standIn: make(svg, place) };
  });
  return () => {
    for (const { place, standIn } of made) if (standIn) place.appendChild(standIn);
  };
}

// Each drawn diagram of the copy replaced by what `make(liveSvg, place)` completes with.
export async function replaceDiagrams(article, copy, make) {
  for (const { place, svg } of drawnDiagrams(article, copy)) place.replaceChildren(await make(svg, place));
}

// The diagram for WeChat: the self-contained SVG itself.
export function diagramForWechat(liveSvg, place) {
  return flattenDiagramSvg(liveSvg, place.ownerDocument);
}

export function diagramSvgText(liveSvg, maxWidth) {
  return flattenDiagramSvg(liveSvg, liveSvg.ownerDocument, maxWidth).outerHTML;
}

function sizedImage(doc, source, width) {
  const image = doc.createElement('img');
  image.setAttribute('src', source);
  image.setAttribute('width', String(Math.round(width)));
  image.setAttribute('style', `width: ${width}px; max-width: 100%; height: auto;`);
  image.setAttribute('alt', '');
  return image;
}

// The diagram as an image of its self-contained SVG, for editors that take SVG images.
export function diagramAsSvgImage(liveSvg, place) {
  const svg = flattenDiagramSvg(liveSvg, place.ownerDocument);
  const width = Number(svg.getAttribute('width'));
  return sizedImage(place.ownerDocument, 'data:image/svg+xml,' + encodeURIComponent(svg.outerHTML), width);
}

// The pixels per CSS pixel of a diagram drawn to PNG: sharp on a high-density screen.
const PNG_SCALE = 2;

// The diagram as a PNG image (through a canvas), for editors that refuse SVG.
export async function diagramAsPngImage(liveSvg, place) {
  const svg = flattenDiagramSvg(liveSvg, place.ownerDocument);
  const width = Number(svg.getAttribute('width'));
  const height = Number(svg.getAttribute('height'));
  const doc = place.ownerDocument;
  const picture = new (doc.defaultView.Image)();
  picture.src = 'data:image/svg+xml,' + encodeURIComponent(svg.outerHTML);
  await picture.decode();
  const canvas = doc.createElement('canvas');
  canvas.width = Math.max(1, Math.round(width * PNG_SCALE));
  canvas.height = Math.max(1, Math.round(height * PNG_SCALE));
  const context = canvas.getContext('2d');
  context.fillStyle = '#fff';
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.drawImage(picture, 0, 0, canvas.width, canvas.height);
  return sizedImage(doc, canvas.toDataURL('image/png'), width);
}

