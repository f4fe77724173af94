// The writer's article style: the one record that the style panel writes and the preview's
// theme preparation reads (through the main page's update message), and with it every
// output made from the prepared theme. Kept in local storage under `articleStyle`; what
// comes from storage is untrusted and is normalised field by field.
//   accent    null (the theme's own) or a colour "#rrggbb"
//   font      'theme' | 'sans' | 'serif'
//   fontSize  null (the theme's own) or one of `articleFontSizes`
//   indent    first-line indent of 2em on the article's own paragraphs
//   justify   the article's own paragraphs justified

import { STORED_KEYS } from './stored-keys.js';

export const defaultArticleStyle = Object.freeze({ accent: null, font: 'theme', fontSize: null, indent: false, justify: false });

export const articleFontSizes = Object.freeze([14, 15, 16, 17, 18]);

// System font stacks with the CJK fonts of each desktop.
export const articleFontStacks = Object.freeze({
  sans: '-apple-system,BlinkMacSystemFont,"Helvetica Neue","PingFang SC","Hiragino Sans GB","Microsoft YaHei UI","Microsoft YaHei","Noto Sans CJK SC","Source Han Sans SC","WenQuanYi Micro Hei",Arial,sans-serif',
  serif: 'Georgia,"Times New Roman","Songti SC",STSong,"Noto Serif CJK SC","Source Han Serif SC",SimSun,serif',
});

// The eight swatches offered for the main colour.
export const accentSwatches = Object.freeze(['#d81b60', '#e53935', '#f57c00', '#f9a825', '#2e7d32', '#00897b', '#1e88e5', '#5e35b1']);

const hexColour = /^#[0-9a-f]{6}$/;

// A hex colour as the record keeps it ("#abc" and "#AABBCC" read too); null otherwise.
export function normaliseAccent(value) {
  if (typeof value !== 'string') return null;
  let text = value.trim().toLowerCase();
  if (/^#[0-9a-f]{3}$/.test(text)) text = `#${[...text.slice(1)].map((d) => d + d).join('')}`;
  return hexColour.test(text) ? text : null;
}

export function normaliseArticleStyle(value) {
  const record = value !== null && typeof value === 'object' ? value : {};
  return {
    accent: normaliseAccent(record.accent),
    font: Object.hasOwn(articleFontStacks, record.font) ? record.font : 'theme',
    fontSize: articleFontSizes.includes(record.fontSize) ? record.fontSize : null,
    indent: record.indent === true,
    justify: record.justify === true,
  };
}

export function isDefaultArticleStyle(style) {
  const s = normaliseArticleStyle(style);
  return s.accent === null && s.font === 'theme' && s.fontSize === null && !s.indent && !s.justify;
}

export function readArticleStyle(storage = localStorage) {
  try {
    return normaliseArticleStyle(JSON.parse(storage.getItem(STORED_KEYS.articleStyle) || 'null'));
  } catch {
    return { ...defaultArticleStyle };
  }
}

export function saveArticleStyle(style, storage = localStorage) {
  const normalised = normaliseArticleStyle(style);
  storage.setItem(STORED_KEYS.articleStyle, JSON.stringify(normalised));
  return normalised;
}
