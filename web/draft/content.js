// The images of the WeChat copy's HTML, and the same HTML with their addresses replaced.
// Works on the text the copy serialised (double-quoted attributes), so everything but
// the replaced addresses stays exactly as the copy made it. Pure.

import { escapeAttribute } from '../render/diagram-source.js';

export const imageTagPattern = /<img\b(?:[^>"']|"[^"]*"|'[^']*')*>/gi;
const sourceAttribute = /(\ssrc=)"([^"]*)"/i;

export function decodeAttribute(text) {
  return text.replace(/&(?:#(\d+)|#x([0-9a-f]+)|(amp|quot|lt|gt|apos|nbsp));/gi, (whole, decimal, hex, name) => {
    if (decimal) return String.fromCodePoint(Number(decimal));
    if (hex) return String.fromCodePoint(parseInt(hex, 16));
    return { amp: '&', quot: '"', lt: '<', gt: '>', apos: "'", nbsp: '\u00a0' }[name.toLowerCase()];
  });
}

// The distinct image addresses of the HTML, in order of first appearance.
export function contentImageSources(html) {
  const sources = new Set();
  for (const [tag] of html.matchAll(imageTagPattern)) {
    const match = sourceAttribute.exec(tag);
    if (match) sources.add(decodeAttribute(match[2]));
  }
  return [...sources];
}

// The HTML with each image address found in `replacements` (address -> new address)
// replaced; nothing else changes.
export function replaceContentImages(html, replacements) {
  return html.replace(imageTagPattern, (tag) => tag.replace(sourceAttribute, (whole, before, value) => {
    const replacement = replacements.get(decodeAttribute(value));
    return replacement === undefined ? whole : `${before}"${escapeAttribute(replacement)}"`;
  }));
}
