// WeChat's dark mode as its reader applies it to an article: a pass over the elements in
// document order that reads only each element's inline declarations (and the `bgcolor` /
// `color` attributes of tables and FONT) and recolours backgrounds, text, borders and
// shadows. Pure: the pass works on plain node records, so the preview (which builds them
// from the WeChat copy's inline styles) and the pre-flight check share it, and node tests
// check its arithmetic against the values the reader produces.
//
// Node record: { tag, declarations: [[property, value]], attributes: { bgcolor, color },
// text: whether it holds non-blank text itself, children: [records] }. The pass answers a
// Map from record to the declarations it rewrites, [[property, value]], each value whole
// with its colours replaced (the reader re-emits them as !important rules).
//
// Not modelled: the box geometry of gradients and background images (a gradient is used
// when its element or one of its descendants holds text) and the flat layer the reader
// puts under a background image.

import { blendOver, brightness, colourOfMatch, colourPattern, hslToRgb, parseColour, rgbText, rgbToHsl } from './colour.js';

export const darkPage = Object.freeze({ text: { r: 163, g: 163, b: 163, a: 1 }, background: { r: 25, g: 25, b: 25, a: 1 } });
const lightText = Object.freeze({ r: 25, g: 25, b: 25, a: 1 });

const WHITE_LIKE = 250;
const MAX_BACKGROUND = 190;
const MIN_BACKGROUND_L = 0.22;
const GREY_PIVOT_L = 0.4;
const LEAST_GAP = 65;
const LIGHT_BACKGROUND = 100;
const DARKEST_GAP = 138;
const DARKEST_BACKGROUND = 27;
const MIN_ALPHA = 0.05;

const clampByte = (v) => Math.min(255, Math.max(0, v));
// Half-way values round up, also where float noise left them a hair below (0.9 − 0.8).
const roundChannel = (v) => Math.round(v + 1e-9);
const roundColour = ({ r, g, b, a }) => ({ r: roundChannel(r), g: roundChannel(g), b: roundChannel(b), a });

// The colour with its channels scaled to brightness `target`, one channel then set so
// that the brightness is met exactly where scaling hit a bound.
export function scaleToBrightness(colour, target) {
  const p = brightness(colour);
  let { r, g, b } = colour;
  if (p === 0) {
    r = target; g = target; b = target;
  } else {
    const k = target / p;
    r = Math.min(255, r * k); g = Math.min(255, g * k); b = Math.min(255, b * k);
  }
  if (g === 0 || r === 255 || b === 255) g = (1000 * target - 299 * r - 114 * b) / 587;
  else if (r === 0) r = (1000 * target - 587 * g - 114 * b) / 299;
  else if (b === 0 || g === 255) b = (1000 * target - 299 * r - 587 * g) / 114;
  return roundColour({ r: clampByte(r), g: clampByte(g), b: clampByte(b), a: colour.a ?? 1 });
}

// HSL lightness in percent, without the float noise of the division.
const lightnessPercent = (colour) => Math.round(rgbToHsl(colour).l * 1e9) / 1e7;

function withLightness(colour, l) {
  const hsl = rgbToHsl(colour);
  return { ...hslToRgb({ h: hsl.h, s: hsl.s, l }), a: colour.a ?? 1 };
}

// A background colour (also a text-shadow colour) in dark mode.
export function darkBackground(colour) {
  const p = brightness(colour);
  const { s, l } = rgbToHsl(colour);
  if ((s === 0 && l > GREY_PIVOT_L) || p > WHITE_LIKE) {
    // The reader takes the lightness to two decimals, cut off (97.0588% as 97.05%).
    const lightness = Math.floor(lightnessPercent(colour) * 100) / 100;
    const grey = (Math.min(100, 109.8 - lightness) / 100) * 255;
    return roundColour({ r: grey, g: grey, b: grey, a: colour.a ?? 1 });
  }
  if (p > MAX_BACKGROUND) return scaleToBrightness(colour, MAX_BACKGROUND);
  if (l < MIN_BACKGROUND_L) return roundColour(withLightness(colour, MIN_BACKGROUND_L));
  return colour;
}

// A text colour in dark mode against `reference` (the converted background behind it, with
// its alpha; null for the reader's page), as borders are judged against the page always.
export function darkText(colour, reference = null) {
  const ref = reference ?? darkPage.background;
  const alpha = reference ? reference.a ?? 1 : 1;
  const e = brightness(ref) * alpha + brightness(darkPage.background) * (1 - alpha);
  let current = colour;
  let flipped = false;
  for (;;) {
    const t = brightness(current);
    if (t >= WHITE_LIKE) return current;
    const d = Math.abs(e - t);
    if (d > DARKEST_GAP && e <= DARKEST_BACKGROUND) return scaleToBrightness(current, e + DARKEST_GAP);
    if (d >= LEAST_GAP) return current;
    const { l } = rgbToHsl(current);
    if (e >= LIGHT_BACKGROUND) {
      if (l > 0.5 && !flipped) {
        current = withLightness(current, 0.9 - l);
        flipped = true;
        continue;
      }
      return scaleToBrightness(current, Math.min(DARKEST_GAP, e - LEAST_GAP));
    }
    if (l <= GREY_PIVOT_L && !flipped) {
      current = withLightness(current, 0.9 - l);
      flipped = true;
      continue;
    }
    return scaleToBrightness(current, Math.min(DARKEST_GAP, e + LEAST_GAP));
  }
}

// Gradient stops mixed left to right into one colour (each next stop weighted by its alpha).
export function mixGradientStops(stops) {
  if (stops.length === 0) return null;
  let mix = stops[0];
  for (const next of stops.slice(1)) {
    const p = next.a;
    const w = 2 * p - 1;
    const a = next.a - mix.a;
    const k = ((w * a === -1 ? w : (w + a) / (1 + w * a)) + 1) / 2;
    mix = {
      r: k * next.r + (1 - k) * mix.r,
      g: k * next.g + (1 - k) * mix.g,
      b: k * next.b + (1 - k) * mix.b,
      a: p * next.a + (1 - p) * mix.a,
    };
  }
  return mix;
}

const backgroundProperties = new Set(['background', 'background-color', 'background-image']);
const textProperties = new Set(['color', '-webkit-text-fill-color']);
const textLikeProperties = new Set(['-webkit-text-stroke', '-webkit-text-stroke-color', 'text-decoration',
  'text-decoration-color', 'text-emphasis-color']);
const isBorderLike = (property) => /^(border|outline|column-rule)(-|$)/.test(property) || property === 'box-shadow';
export const skippedTags = new Set(['mpcps', 'iframe']);

function coloursOf(value) {
  colourPattern.lastIndex = 0;
  return [...value.matchAll(colourPattern)].map((match) => colourOfMatch(match)).filter(Boolean);
}

// The value with each colour converted; the value itself when no colour changed.
function replaceEach(value, convert) {
  let changed = false;
  const text = value.replace(colourPattern, (...match) => {
    const colour = colourOfMatch(match);
    if (!colour || colour.a < MIN_ALPHA) return match[0];
    const converted = roundColour(convert(colour));
    if (['r', 'g', 'b'].some((key) => converted[key] !== Math.round(colour[key]))) changed = true;
    return rgbText(converted);
  });
  return changed ? text : value;
}

// Keyword colours in a value, read as the browser serialises them (rgb()).
function normalisedValue(value) {
  return value.replace(/(^|[\s,(])([a-z]+)(?=$|[\s,)])/gi, (whole, before, word) => {
    if (word.toLowerCase() === 'transparent') return whole;
    const colour = parseColour(word);
    return colour ? before + rgbText(colour) : whole;
  });
}

function subtreeHoldsText(node) {
  if (node.text) return true;
  return (node.children || []).some(subtreeHoldsText);
}

// Runs the pass over `root` and its descendants (the root itself converted too).
export function convertDarkTree(root) {
  const changes = new Map();
  // What earlier elements pass down: the converted background, the light and dark text
  // colours, and whether the subtree lies over a background image.
  const visit = (node, context) => {
    if (skippedTags.has(node.tag)) {
      for (const child of node.children || []) visit(child, context);
      return;
    }
    const declarations = (node.declarations || []).map(([property, value]) => [property, normalisedValue(String(value))]);
    const attributes = node.attributes || {};
    if (['table', 'tr', 'td', 'th'].includes(node.tag) && attributes.bgcolor
        && !declarations.some(([property]) => backgroundProperties.has(property))) {
      declarations.unshift(['background-color', normalisedValue(attributes.bgcolor)]);
    }
    if (node.tag === 'font' && attributes.color && !declarations.some(([property]) => textProperties.has(property))) {
      declarations.push(['color', normalisedValue(attributes.color)]);
    }
    const own = [];
    let { background, light, overImage } = context;
    let convertedBackground = false;

    // Backgrounds first.
    const backgrounds = declarations.filter(([property]) => backgroundProperties.has(property));
    const image = backgrounds.some(([, value]) => /url\(/i.test(value))
      || declarations.some(([property, value]) => property === 'border-image' && /url\(/i.test(value));
    if (image) {
      overImage = true;
    } else if (!overImage) {
      for (const [property, value] of backgrounds) {
        if (/gradient\(/i.test(value)) {
          const mix = mixGradientStops(coloursOf(value));
          if (!mix || mix.a < MIN_ALPHA) continue;
          // Under no text the gradient stays as in light mode; the colour is set all the same.
          const dark = darkBackground(mix);
          if (subtreeHoldsText(node)) own.push([property, value.replace(colourPattern, () => rgbText(roundColour(dark)))]);
          background = blendOver(mix, background ?? darkPage.background);
          convertedBackground = true;
        } else {
          const first = coloursOf(value).find((colour) => colour.a >= MIN_ALPHA);
          if (!first) continue;
          const converted = replaceEach(value, darkBackground);
          if (converted !== value) own.push([property, converted]);
          background = darkBackground(first);
          convertedBackground = true;
        }
      }
    }
    for (const [property, value] of declarations) {
      if (property !== 'text-shadow' || overImage) continue;
      const converted = replaceEach(value, darkBackground);
      if (converted !== value) own.push([property, converted]);
    }

    // Text colours against the background now recorded (for a used gradient, its light
    // mix laid over the background behind it).
    let dark = context.dark;
    let ownColour = false;
    for (const [property, value] of declarations) {
      if (!textProperties.has(property)) continue;
      const colour = coloursOf(value)[0];
      if (!colour) continue;
      ownColour = true;
      light = colour;
      if (overImage || colour.a < MIN_ALPHA) continue;
      const converted = replaceEach(value, (c) => darkText(c, background));
      if (converted !== value) own.push([property, converted]);
      dark = coloursOf(converted)[0];
    }
    if (!ownColour && (convertedBackground || (image && !context.overImage))) {
      const inherited = light ?? lightText;
      const converted = image ? inherited : darkText(inherited, background);
      own.push(['color', rgbText(roundColour(converted))]);
      dark = converted;
    }

    // Borders and shadows: always against the reader's page.
    if (!overImage) {
      for (const [property, value] of declarations) {
        if (!isBorderLike(property) && !textLikeProperties.has(property)) continue;
        const reference = textLikeProperties.has(property) ? background : null;
        const converted = replaceEach(value, (c) => darkText(c, reference));
        if (converted !== value) own.push([property, converted]);
      }
    }
    if (own.length > 0) changes.set(node, own);
    const next = { background, light, dark, overImage };
    for (const child of node.children || []) visit(child, next);
  };
  visit(root, { background: null, light: null, dark: null, overImage: false });
  return changes;
}

// The colour a text shows in dark mode and the background it shows on, for each record
// holding text: what the contrast check reads. [{ node, text, background }].
export function darkTextColours(root, changes = convertDarkTree(root)) {
  const found = [];
  const read = (node, property) => {
    const changed = (changes.get(node) || []).find(([p]) => p === property);
    const declared = (node.declarations || []).find(([p]) => p === property);
    const value = changed ? changed[1] : declared ? normalisedValue(String(declared[1])) : null;
    return value ? coloursOf(value)[0] ?? null : null;
  };
  const visit = (node, text, background) => {
    const ownText = read(node, 'color') ?? text;
    const ownBackground = read(node, 'background-color') ?? read(node, 'background') ?? background;
    const shown = ownBackground && ownBackground.a < 1 ? blendOver(ownBackground, background) : ownBackground;
    if (node.text) found.push({ node, text: ownText, background: shown });
    for (const child of node.children || []) visit(child, ownText, shown);
  };
  visit(root, darkPage.text, darkPage.background);
  return found;
}
