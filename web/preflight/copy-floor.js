// A lower bound of the WeChat copy's size, read from the preview's article without
// converting it. The copy keeps every element and every text the preview shows and only
// adds to them (styles written inline, formulas as SVG, line feeds of code as `br`);
// what it drops (scripts, raw-text elements, templates) is not counted here, and neither
// are formulas, whose copy is made of other elements. Each element counts as the
// shortest tags it can be written with, each text as its UTF-8 bytes, and the characters
// as the text's less its line feeds. So when this bound is already past WeChat's byte
// limit, the copy is too, and a huge article need not be converted, in steps far longer
// than a key may wait, to learn that.

import { RAW_TEXT_QUERY, SCRIPT_ELEMENTS, UNSEEN_CONTENT_QUERY } from '../publish/no-script.js';
import { LEFT_OUT as LEFT_OUT_OF_DIAGRAMS } from '../publish/diagram-svg.js';
import { characterCount } from './findings.js';

// A diagram's copy leaves out its style sheet, definitions and markers (drawing the
// markers' shapes otherwise): those are not counted either, wherever they stand.
const UNCOUNTED_ELEMENTS = new Set([
  ...SCRIPT_ELEMENTS, ...RAW_TEXT_QUERY.split(','), UNSEEN_CONTENT_QUERY, 'mjx-container', ...LEFT_OUT_OF_DIAGRAMS,
]);
// Node types, by number: the walk also runs over nodes of another frame's document.
const ELEMENT_NODE = 1;
const TEXT_NODE = 3;
const VOID_ELEMENTS = new Set(['area', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'source', 'track', 'wbr']);

// UTF-8 bytes of a text without encoding it: the walk visits a great many small texts,
// and an encoded copy of each is garbage the page would stop to collect. A lone
// surrogate counts two bytes (the encoder writes three), which only lowers the bound.
function utf8Bytes(text) {
  let bytes = text.length;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code >= 0x80) bytes += code >= 0x800 && (code < 0xd800 || code > 0xdfff) ? 2 : 1;
  }
  return bytes;
}

function lineFeeds(text) {
  let count = 0;
  for (let at = text.indexOf('\n'); at !== -1; at = text.indexOf('\n', at + 1)) count++;
  return count;
}

// Yields between slices of `slice` nodes; returns { characters, bytes }. Walks without
// recursion (an article may nest elements very deep). A node taken out of the article
// during a pause ends the walk early, which only lowers the bound: the caller checks
// that no render came in between.
export function* copySizeFloorSteps(article, slice = 500) {
  let characters = 0;
  let bytes = 0;
  let visited = 0;
  let node = article;
  while (node) {
    if (++visited % slice === 0) yield;
    let descend = false;
    if (node.nodeType === ELEMENT_NODE) {
      const name = node.localName;
      if (!UNCOUNTED_ELEMENTS.has(name)) {
        bytes += VOID_ELEMENTS.has(name) ? name.length + 2 : 2 * name.length + 5;
        descend = true;
      }
    } else if (node.nodeType === TEXT_NODE) {
      characters += characterCount(node.data) - lineFeeds(node.data);
      bytes += utf8Bytes(node.data);
    }
    if (descend && node.firstChild) {
      node = node.firstChild;
      continue;
    }
    while (node && node !== article && !node.nextSibling) node = node.parentNode;
    node = node && node !== article ? node.nextSibling : null;
  }
  return { characters, bytes };
}
