// Texts of the WeChat copy that WeChat's dark mode would leave hard to read: the copy's
// inline styles run through the reader's conversion (core/wechat-darkmode.js), and each
// text's converted colour measured against the background it then shows on. Below 4.5:1
// (3:1 for headings, which are large text) it is reported once per pair of colours.

import { darkTextColours } from '../core/wechat-darkmode.js';
import { contrastRatio, rgbText } from '../core/colour.js';

export const leastContrast = 4.5;
export const leastLargeContrast = 3;
const skipped = new Set(['svg', 'mjx-container', 'script', 'style']);

// The conversion's records of an element of the copy and its descendants.
export function darkRecordOf(element) {
  const declarations = [];
  for (let i = 0; i < element.style.length; i += 1) declarations.push([element.style[i], element.style.getPropertyValue(element.style[i])]);
  const children = [];
  for (let child = element.firstElementChild; child; child = child.nextElementSibling) {
    if (!skipped.has(child.localName) && child.style) children.push(darkRecordOf(child));
  }
  let text = '';
  for (const node of element.childNodes) if (node.nodeType === 3) text += node.data;
  return {
    tag: element.localName,
    declarations,
    attributes: { bgcolor: element.getAttribute('bgcolor'), color: element.getAttribute('color') },
    text: text.trim() !== '',
    ownText: text.trim(),
    large: /^h[1-6]$/.test(element.localName) || Boolean(element.closest('h1,h2,h3,h4,h5,h6')),
    children,
  };
}

// [{ text, colour, background, ratio }]: the first text of each pair of colours found
// too faint, in the copy's order. `root` is the copy's article element.
export function darkContrastProblems(root) {
  const problems = [];
  const seen = new Set();
  for (const { node, text, background } of darkTextColours(darkRecordOf(root), undefined)) {
    const ratio = contrastRatio(text, background);
    if (ratio >= (node.large ? leastLargeContrast : leastContrast)) continue;
    const key = rgbText(text) + rgbText(background);
    if (seen.has(key)) continue;
    seen.add(key);
    problems.push({ text: node.ownText, colour: rgbText(text), background: rgbText(background), ratio });
  }
  return problems;
}

export function darkContrastMessage(problem) {
  const sample = problem.text.length > 16 ? `${problem.text.slice(0, 16)}…` : problem.text;
  return `深色模式下对比度不足：“${sample}”的文字 ${problem.colour} 在背景 ${problem.background} 上只有 ${problem.ratio.toFixed(1)}:1`;
}


