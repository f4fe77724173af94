// The writer's article style worked into a prepared theme text: a main colour in place of
// the theme's accent, a font, a body size, first-line indent and justified paragraphs.
// A pure transform from style sheet text to style sheet text (css-tree as the global
// `csstree`), so that every output made from the prepared theme (preview, copies, long
// image, draft) carries the same look. With every choice at "theme default" the text comes
// back untouched, character for character.
//
// Colours: the accent itself becomes the chosen colour exactly (keeping its alpha);
// colours of the accent's hue family (within `hueReach` degrees: tints, shades, translucent
// variants, gradient stops, the colours inside SVG data images) take the chosen hue, with
// their lightness placed relative to the chosen colour as it was relative to the accent;
// neutrals (greys, black, white, near-greys) and colours of other hues stay. Code blocks'
// fonts and sizes belong to the code-block settings and are left alone.

import { parseSheetTree } from '../core/css-parse.js';
import { colourPattern, colourOfMatch, hexText, parseColour, replaceColours, rgbText, rgbToHsl, hslToRgb } from '../core/colour.js';
import { articleFontStacks, isDefaultArticleStyle } from '../core/article-style-settings.js';

// How far (degrees) a colour's hue may lie from the accent's and still count as its shade.
export const hueReach = 30;
// Below this spread between the largest and smallest channel a colour counts as neutral.
export const neutralChroma = 12;
// Colours at least this far apart in channel spread count as saturated (for the guess of
// an accent in a theme that declares none).
const saturatedChroma = 40;

// The custom property a theme declares its main colour in (in its `:root` block).
export const accentProperty = '--accent-color';

const sameRgb = (x, y) => Math.round(x.r) === Math.round(y.r) && Math.round(x.g) === Math.round(y.g)
  && Math.round(x.b) === Math.round(y.b);

const chroma = ({ r, g, b }) => Math.max(r, g, b) - Math.min(r, g, b);

function hueDistance(x, y) {
  const d = Math.abs(x - y) % 360;
  return d > 180 ? 360 - d : d;
}

// The theme's accent colour: the one it declares as `--accent-color`, else the saturated
// colour its rules use most (the first of equals); null for a theme without colour.
export function themeAccent(themeText) {
  const text = String(themeText);
  const declared = new RegExp(`${accentProperty}\\s*:\\s*([^;}]+)`).exec(text);
  if (declared) {
    const colour = parseColour(declared[1]);
    if (colour) return colour;
  }
  const counts = new Map();
  const body = text.replace(/\/\*[\s\S]*?\*\//g, '');
  colourPattern.lastIndex = 0;
  for (const match of body.matchAll(colourPattern)) {
    const colour = colourOfMatch(match);
    if (!colour || chroma(colour) < saturatedChroma) continue;
    const key = hexText({ ...colour, a: 1 });
    counts.set(key, (counts.get(key) || 0) + 1);
  }
  let best = null;
  for (const [key, count] of counts) if (!best || count > best.count) best = { key, count };
  return best ? parseColour(best.key) : null;
}

// Lightness placed against the chosen colour's as it stood against the accent's: lighter
// colours keep their share of the way to white, darker ones their share of the way to black.
function movedLightness(l, accentL, chosenL) {
  if (l >= accentL) return accentL >= 1 ? chosenL : chosenL + ((l - accentL) * (1 - chosenL)) / (1 - accentL);
  return accentL <= 0 ? chosenL : (l * chosenL) / accentL;
}

// The colour that `colour` becomes when `accent` is replaced by `chosen`; null when it stays.
export function recolour(colour, accent, chosen) {
  if (sameRgb(colour, accent)) return { ...chosen, a: colour.a };
  if (chroma(colour) < neutralChroma) return null;
  const from = rgbToHsl(accent);
  const own = rgbToHsl(colour);
  if (from.s === 0 || hueDistance(own.h, from.h) > hueReach) return null;
  const to = rgbToHsl(chosen);
  const s = Math.min(1, own.s * (to.s / from.s));
  const l = Math.min(1, Math.max(0, movedLightness(own.l, from.l, to.l)));
  return { ...hslToRgb({ h: to.h, s, l }), a: colour.a };
}

// Writes a recoloured colour in the notation it was found in.
function colourText(colour, match) {
  if (match[1] !== undefined) return hexText(colour, match[1]);
  return rgbText(colour);
}

const base64Svg = /data:image\/svg\+xml;base64,([A-Za-z0-9+/=]+)/g;

function decodeBase64Text(data) {
  const binary = atob(data);
  return new TextDecoder().decode(Uint8Array.from(binary, (c) => c.charCodeAt(0)));
}

function encodeBase64Text(text) {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary);
}

// Every colour of a value moved from `accent` to `chosen`, those inside Base64 SVG images too.
export function recolourValue(value, accent, chosen) {
  const swap = (text) => replaceColours(text, (colour, match) => {
    const moved = recolour(colour, accent, chosen);
    return moved ? colourText(moved, match) : null;
  });
  const inImages = value.replace(base64Svg, (whole, data) => {
    try {
      const svg = decodeBase64Text(data);
      const changed = swap(svg);
      return changed === svg ? whole : `data:image/svg+xml;base64,${encodeBase64Text(changed)}`;
    } catch {
      return whole;
    }
  });
  return swap(inImages);
}

// Rules whose fonts the code-block settings own, and formulas, which keep their own.
const codeSelector = /\b(pre|code|kbd|samp)\b|hljs|mjx/;

function pxValue(text) {
  const match = /^\s*(\d+(?:\.\d+)?)px\s*$/.exec(text);
  return match ? Number(match[1]) : null;
}

const roundSize = (value) => Math.round(value * 100) / 100;

// `css` (a prepared theme text) with `style` (core/article-style-settings.js) worked in;
// `accent` is the theme's accent colour (`themeAccent` of its text before preparation).
export function applyArticleStyle(css, style, accent) {
  if (isDefaultArticleStyle(style)) return css;
  const chosen = style.accent ? parseColour(style.accent) : null;
  const recolouring = chosen && accent ? { accent, chosen } : null;
  const family = articleFontStacks[style.font] || null;
  const size = Number.isFinite(style.fontSize) ? style.fontSize : null;
  const ast = parseSheetTree(css);

  let baseSize = null;
  if (size !== null) {
    csstree.walk(ast, {
      visit: 'Rule',
      enter(rule) {
        if (csstree.generate(rule.prelude) !== '#tavrin') return;
        rule.block.children.forEach((node) => {
          if (node.type === 'Declaration' && node.property === 'font-size') baseSize = pxValue(csstree.generate(node.value));
        });
      },
    });
  }
  const scale = size !== null && baseSize ? size / baseSize : null;

  csstree.walk(ast, {
    visit: 'Declaration',
    enter(node) {
      if (node.value.type !== 'Raw') return;
      const selector = this.rule ? csstree.generate(this.rule.prelude) : '';
      const forText = !codeSelector.test(selector);
      if (recolouring) node.value.value = recolourValue(node.value.value, recolouring.accent, recolouring.chosen);
      if (family && forText && node.property === 'font-family') node.value.value = family;
      if (scale && forText && node.property === 'font-size') {
        const px = pxValue(node.value.value);
        if (px !== null) node.value.value = `${roundSize(px * scale)}px`;
      }
    },
  });
  let text = csstree.generate(ast);
  const root = [];
  if (family) root.push(`font-family:${family}`);
  if (size !== null && !scale) root.push(`font-size:${size}px`);
  if (root.length > 0) text += `#tavrin{${root.join(';')}}`;
  const paragraphs = [];
  if (style.indent) paragraphs.push('text-indent:2em');
  if (style.justify) paragraphs.push('text-align:justify');
  if (paragraphs.length > 0) text += `#tavrin>p{${paragraphs.join(';')}}`;
  return text;
}
