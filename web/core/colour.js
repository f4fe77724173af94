// Colour arithmetic shared by the article-style recolouring and the dark-mode conversion:
// reading the colour notations that style sheets and inline styles use, writing them back,
// and moving between RGB and HSL. Pure functions; a colour is { r, g, b, a } with channels
// 0–255 (not rounded) and alpha 0–1.

// Colour keywords that themes and inline styles use; the rest read as no colour.
const namedColours = Object.freeze({
  black: [0, 0, 0], white: [255, 255, 255], red: [255, 0, 0], green: [0, 128, 0], blue: [0, 0, 255],
  yellow: [255, 255, 0], orange: [255, 165, 0], purple: [128, 0, 128], gray: [128, 128, 128],
  grey: [128, 128, 128], silver: [192, 192, 192], navy: [0, 0, 128], teal: [0, 128, 128],
  maroon: [128, 0, 0], olive: [128, 128, 0], lime: [0, 255, 0], aqua: [0, 255, 255],
  fuchsia: [255, 0, 255], pink: [255, 192, 203], brown: [165, 42, 42], lightgray: [211, 211, 211],
  lightgrey: [211, 211, 211], darkgray: [169, 169, 169], darkgrey: [169, 169, 169],
  whitesmoke: [245, 245, 245], gainsboro: [220, 220, 220], dimgray: [105, 105, 105],
});

// Colour notations inside a value: hex (also percent-encoded "%23", as in UTF-8 SVG data
// addresses), rgb()/rgba() and hsl()/hsla() with commas or spaces.
export const colourPattern = /(#|%23)([0-9a-fA-F]{8}|[0-9a-fA-F]{6}|[0-9a-fA-F]{3,4})(?![0-9a-zA-Z_-])|\b(rgba?|hsla?)\(([^()]*)\)/g;

const clampByte = (value) => Math.min(255, Math.max(0, value));

function parseHex(digits) {
  const full = digits.length <= 4 ? [...digits].map((d) => d + d).join('') : digits;
  const byte = (i) => parseInt(full.slice(i, i + 2), 16);
  return { r: byte(0), g: byte(2), b: byte(4), a: full.length === 8 ? byte(6) / 255 : 1 };
}

function parseNumber(text, scale) {
  const value = parseFloat(text);
  if (!Number.isFinite(value)) return null;
  return text.trim().endsWith('%') ? (value / 100) * scale : value;
}

function parseFunction(name, inside) {
  const parts = inside.trim().split(/\s*[,/]\s*|\s+/).filter((part) => part !== '');
  if (parts.length < 3 || parts.length > 4) return null;
  const alpha = parts.length === 4 ? parseNumber(parts[3], 1) : 1;
  if (alpha === null) return null;
  if (name.startsWith('rgb')) {
    const [r, g, b] = parts.slice(0, 3).map((part) => parseNumber(part, 255));
    if ([r, g, b].some((v) => v === null)) return null;
    return { r: clampByte(r), g: clampByte(g), b: clampByte(b), a: Math.min(1, Math.max(0, alpha)) };
  }
  const h = parseFloat(parts[0]);
  const s = parseFloat(parts[1]);
  const l = parseFloat(parts[2]);
  if (![h, s, l].every(Number.isFinite)) return null;
  return { ...hslToRgb({ h, s: s / 100, l: l / 100 }), a: Math.min(1, Math.max(0, alpha)) };
}

// One colour from its text (hex, rgb(a), hsl(a) or a common keyword); null otherwise.
export function parseColour(text) {
  const value = String(text).trim().toLowerCase();
  if (Object.hasOwn(namedColours, value)) {
    const [r, g, b] = namedColours[value];
    return { r, g, b, a: 1 };
  }
  colourPattern.lastIndex = 0;
  const match = colourPattern.exec(value);
  if (!match || match.index !== 0 || match[0].length !== value.length) return null;
  return colourOfMatch(match);
}

// The colour of one match of `colourPattern`; null for a function that does not read.
export function colourOfMatch(match) {
  return match[2] !== undefined ? parseHex(match[2]) : parseFunction(match[3].toLowerCase(), match[4]);
}

const round = (value) => Math.round(value);
const alphaText = (a) => String(Math.round(a * 1000) / 1000);

export function rgbText({ r, g, b, a = 1 }) {
  return a >= 1 ? `rgb(${round(r)}, ${round(g)}, ${round(b)})` : `rgba(${round(r)}, ${round(g)}, ${round(b)}, ${alphaText(a)})`;
}

export function hexText({ r, g, b, a = 1 }, prefix = '#') {
  const byte = (v) => round(clampByte(v)).toString(16).padStart(2, '0');
  return `${prefix}${byte(r)}${byte(g)}${byte(b)}${a >= 1 ? '' : byte(a * 255)}`;
}

// HSL with h in degrees [0, 360), s and l in 0–1.
export function rgbToHsl({ r, g, b }) {
  const [R, G, B] = [r / 255, g / 255, b / 255];
  const max = Math.max(R, G, B);
  const min = Math.min(R, G, B);
  const l = (max + min) / 2;
  if (max === min) return { h: 0, s: 0, l };
  const d = max - min;
  const s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
  let h;
  if (max === R) h = (G - B) / d + (G < B ? 6 : 0);
  else if (max === G) h = (B - R) / d + 2;
  else h = (R - G) / d + 4;
  return { h: h * 60, s, l };
}

export function hslToRgb({ h, s, l }) {
  const hue = (((h % 360) + 360) % 360) / 360;
  if (s === 0) return { r: l * 255, g: l * 255, b: l * 255 };
  const q = l < 0.5 ? l * (1 + s) : l + s - l * s;
  const p = 2 * l - q;
  const channel = (t) => {
    let x = t;
    if (x < 0) x += 1;
    if (x > 1) x -= 1;
    if (x < 1 / 6) return p + (q - p) * 6 * x;
    if (x < 1 / 2) return q;
    if (x < 2 / 3) return p + (q - p) * (2 / 3 - x) * 6;
    return p;
  };
  return { r: channel(hue + 1 / 3) * 255, g: channel(hue) * 255, b: channel(hue - 1 / 3) * 255 };
}

// Perceived brightness, 0–255.
export function brightness({ r, g, b }) {
  return (299 * r + 587 * g + 114 * b) / 1000;
}

// WCAG relative luminance and contrast ratio.
export function luminance({ r, g, b }) {
  const lin = (v) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

export function contrastRatio(first, second) {
  const [hi, lo] = [luminance(first), luminance(second)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// `top` painted over the opaque `bottom`.
export function blendOver(top, bottom) {
  const a = top.a ?? 1;
  return {
    r: top.r * a + bottom.r * (1 - a),
    g: top.g * a + bottom.g * (1 - a),
    b: top.b * a + bottom.b * (1 - a),
    a: 1,
  };
}

// Replaces every colour in `text` by `convert(colour, match)`'s result text; a colour
// that `convert` answers null for stays as written.
export function replaceColours(text, convert) {
  return text.replace(colourPattern, (...match) => {
    const colour = colourOfMatch(match);
    if (!colour) return match[0];
    const result = convert(colour, match);
    return result === null || result === undefined ? match[0] : result;
  });
}
