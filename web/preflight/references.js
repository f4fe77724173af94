// Finds the images, links, code blocks and title of a Markdown text with their places,
// for the WeChat pre-flight check. A line scanner, not a full parser: it skips the
// front-matter header, fenced code, display formulas and inline code spans, and reads
// the image and link forms writers use (inline, reference, autolink, bare address,
// HTML img and a). Places are offsets into the text and {line, ch} positions.

import { runSteps } from './steps.js';

// Line starts of `text`, for turning offsets into {line, ch}.
export function lineStarts(text) {
  const starts = [0];
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) starts.push(i + 1);
  return starts;
}

export function positionAt(starts, offset) {
  let low = 0;
  let high = starts.length - 1;
  while (low < high) {
    const mid = (low + high + 1) >> 1;
    if (starts[mid] <= offset) low = mid;
    else high = mid - 1;
  }
  return { line: low, ch: offset - starts[low] };
}

// The header's extent and its title: {end (offset after the header), title (text, or
// null when the header has no title key), titleOffset}. No header: end 0, title null.
export function frontMatterHeader(text) {
  const none = { end: 0, title: null, titleOffset: 0, present: false };
  const bom = text.startsWith('\uFEFF') ? 1 : 0;
  const first = /^(---|= yaml =)[ \t]*\r?\n/.exec(text.slice(bom));
  if (!first) return none;
  const closing = first[1] === '---' ? /^(---|\.\.\.)[ \t]*$/ : /^= yaml =[ \t]*$/;
  let offset = bom + first[0].length;
  let title = null;
  let titleOffset = 0;
  while (offset <= text.length) {
    const next = text.indexOf('\n', offset);
    const lineEnd = next === -1 ? text.length : next;
    const line = text.slice(offset, lineEnd).replace(/\r$/, '');
    if (closing.test(line)) {
      return { end: next === -1 ? text.length : next + 1, title, titleOffset, present: true };
    }
    const key = /^title[ \t]*:(.*)$/.exec(line);
    if (key && title === null) {
      title = key[1].trim().replace(/^(["'])(.*)\1$/, '$2').trim();
      titleOffset = offset;
    }
    if (next === -1) break;
    offset = next + 1;
  }
  return none;
}

// Same-length text with inline code spans blanked, so nothing inside them is read.
export function blankCodeSpans(line) {
  return line.replace(/(`+)([\s\S]*?[^`])\1(?!`)/g, (span) => ' '.repeat(span.length));
}

// An address as written after "(" in an inline image or link, starting at `from`:
// {start, end} of the address, or null. Angle brackets are not part of the address.
export function inlineAddress(line, from) {
  let i = from;
  while (line[i] === ' ' || line[i] === '\t') i++;
  if (line[i] === '<') {
    const close = line.indexOf('>', i + 1);
    return close === -1 ? null : { start: i + 1, end: close };
  }
  const start = i;
  let depth = 0;
  for (; i < line.length; i++) {
    const c = line[i];
    if (c === '\\') { i++; continue; }
    if (c === ' ' || c === '\t') break;
    if (c === '(') depth++;
    if (c === ')') {
      if (depth === 0) break;
      depth--;
    }
  }
  return i > start ? { start, end: i } : null;
}

export const bracketText = String.raw`\[((?:\\.|[^\\\]\[]|\[(?:\\.|[^\\\]\[])*\])*)\]`;
export const inlineOpening = new RegExp(String.raw`(!?)${bracketText}\(`, 'g');
export const imageOpening = new RegExp(String.raw`!${bracketText}\(`, 'g');
export const referenceUse = new RegExp(String.raw`(!?)${bracketText}(?:\[([^\]]*)\])?`, 'g');
export const referenceDefinition = /^ {0,3}\[([^\]]+)\]:[ \t]*<?([^\s>]+)>?/;
export const htmlAttribute = /<(img|a)\b[^>]*?\s(src|href)[ \t]*=[ \t]*(?:"([^"]*)"|'([^']*)'|([^\s>"']+))/gi;
export const autolink = /<((?:https?|mailto):[^\s<>]+)>/gi;
export const bareAddress = /(^|[\s(*_~])((?:https?:\/\/|www\.)[^\s<]+)/gi;
export const mayHoldReference = /[[<]|https?:\/\/|www\./i;

export function referenceLabel(label) {
  return label.trim().replace(/\s+/g, ' ').toLowerCase();
}

// Every reference of the text: {kind: 'image' | 'link', address, start, end (offsets of
// the address), at (offset of the whole reference), line, ch}. Reference-style uses
// point at their definition's address, where the address is written.
export function findMarkdownReferences(text) {
  return runSteps(markdownReferenceSteps(text));
}

// Lines, and references, between two yields of the scan.
export const referenceScanSlice = 256;

// The scan as steps (steps.js); returns the references in the order of the text.
export function* markdownReferenceSteps(text) {
  // Each line's references, sorted by place, are appended in line order; the uses of
  // reference definitions, known only at the end, are merged in then.
  const references = [];
  const lineReferences = [];
  const definitions = new Map();
  const uses = [];
  const header = frontMatterHeader(text);
  let fence = null;
  let inDisplayMath = false;
  let offset = header.end;
  let lines = 0;
  const byPlace = (a, b) => a.at - b.at;
  const takeLine = () => {
    if (lineReferences.length === 0) return;
    lineReferences.sort(byPlace);
    for (const reference of lineReferences) references.push(reference);
    lineReferences.length = 0;
  };
  while (offset < text.length) {
    takeLine();
    if (++lines % referenceScanSlice === 0) yield;
    const next = text.indexOf('\n', offset);
    const lineEnd = next === -1 ? text.length : next;
    const raw = text.slice(offset, lineEnd);
    const lineOffset = offset;
    offset = next === -1 ? text.length : next + 1;

    const fenceMark = /^ {0,3}(`{3,}|~{3,})/.exec(raw);
    if (fence) {
      if (fenceMark && fenceMark[1][0] === fence[0] && fenceMark[1].length >= fence.length
        && raw.slice(fenceMark[0].length).trim() === '') fence = null;
      continue;
    }
    if (fenceMark && !(fenceMark[1][0] === '`' && raw.slice(fenceMark[0].length).includes('`'))) {
      fence = fenceMark[1];
      continue;
    }
    if (inDisplayMath) {
      if (raw.includes('$$')) inDisplayMath = false;
      continue;
    }
    if (/^\s*\$\$/.test(raw) && (raw.match(/\$\$/g) || []).length === 1) {
      inDisplayMath = true;
      continue;
    }

    // Most lines of prose hold no reference at all.
    if (!mayHoldReference.test(raw)) continue;
    const line = blankCodeSpans(raw);
    const add = (kind, start, end, at) => lineReferences.push({
      kind, address: line.slice(start, end), start: lineOffset + start, end: lineOffset + end, at: lineOffset + at,
    });

    const definition = referenceDefinition.exec(line);
    if (definition) {
      const start = line.indexOf(definition[2], definition[0].length - definition[2].length - 1);
      definitions.set(referenceLabel(definition[1]), { start: lineOffset + start, end: lineOffset + start + definition[2].length, address: definition[2] });
      continue;
    }

    const taken = [];
    const escaped = (index) => line[index - 1] === '\\';
    // Images first: an image may sit inside a link's text.
    for (const match of line.matchAll(imageOpening)) {
      if (escaped(match.index)) continue;
      const address = inlineAddress(line, match.index + match[0].length);
      if (!address) continue;
      add('image', address.start, address.end, match.index);
      taken.push([match.index, address.end]);
    }
    for (const match of line.matchAll(inlineOpening)) {
      const bracket = match.index + match[1].length;
      if (escaped(bracket) || (match[1] === '!' && !escaped(match.index))) continue;
      const address = inlineAddress(line, match.index + match[0].length);
      if (!address) continue;
      add('link', address.start, address.end, bracket);
      taken.push([bracket, address.end]);
    }
    const isTaken = (index) => taken.some(([from, to]) => index >= from && index < to);
    for (const match of line.matchAll(referenceUse)) {
      if (isTaken(match.index) || line[match.index + match[0].length] === '(' || line[match.index + match[0].length] === ':') continue;
      const label = referenceLabel(match[3] ? match[3] : match[2]);
      uses.push({ kind: match[1] === '!' ? 'image' : 'link', label, at: lineOffset + match.index });
      taken.push([match.index, match.index + match[0].length]);
    }
    for (const match of line.matchAll(htmlAttribute)) {
      const value = match[3] ?? match[4] ?? match[5];
      const start = match.index + match[0].length - value.length - (match[5] === undefined ? 1 : 0);
      add(match[1].toLowerCase() === 'img' ? 'image' : 'link', start, start + value.length, match.index);
      taken.push([match.index, match.index + match[0].length]);
    }
    for (const match of line.matchAll(autolink)) {
      if (isTaken(match.index)) continue;
      add('link', match.index + 1, match.index + 1 + match[1].length, match.index);
      taken.push([match.index, match.index + match[0].length]);
    }
    for (const match of line.matchAll(bareAddress)) {
      const at = match.index + match[1].length;
      if (isTaken(at)) continue;
      // Trailing punctuation is not part of a bare address.
      const address = match[2].replace(/[.,:;!?"')\]*_~]+$/, '');
      add('link', at, at + address.length, at);
    }
  }
  takeLine();
  const resolved = [];
  for (const use of uses) {
    const definition = definitions.get(use.label);
    if (!definition) continue;
    resolved.push({ kind: use.kind, address: definition.address, start: definition.start, end: definition.end, at: use.at });
  }
  yield;
  const starts = lineStarts(text);
  const merged = [];
  let i = 0;
  let j = 0;
  while (i < references.length || j < resolved.length) {
    const next = j >= resolved.length || (i < references.length && references[i].at <= resolved[j].at)
      ? references[i++] : resolved[j++];
    merged.push({ ...next, ...positionAt(starts, next.at) });
    if (merged.length % referenceScanSlice === 0) yield;
  }
  return merged;
}

// Offsets of the opening lines of the fenced code blocks, in order.
export function findFencedCodeBlocks(text) {
  const blocks = [];
  let fence = null;
  let offset = frontMatterHeader(text).end;
  while (offset < text.length) {
    const next = text.indexOf('\n', offset);
    const raw = text.slice(offset, next === -1 ? text.length : next);
    const mark = /^ {0,3}(`{3,}|~{3,})/.exec(raw);
    if (fence) {
      if (mark && mark[1][0] === fence[0] && mark[1].length >= fence.length && raw.slice(mark[0].length).trim() === '') fence = null;
    } else if (mark && !(mark[1][0] === '`' && raw.slice(mark[0].length).includes('`'))) {
      fence = mark[1];
      blocks.push(offset);
    }
    offset = next === -1 ? text.length : next + 1;
  }
  return blocks;
}

// The article's title: the header's title, or else the first level-one heading.
// {text, line, ch}, or null when it has neither.
export function articleTitle(text) {
  const header = frontMatterHeader(text);
  let found = null;
  if (header.title !== null) {
    found = { text: header.title, offset: header.titleOffset };
  } else {
    const heading = /^ {0,3}#(?:[ \t]+(.*?))?[ \t#]*$/m.exec(text.slice(header.end));
    if (heading) found = { text: (heading[1] ?? '').trim(), offset: header.end + heading.index };
  }
  if (!found) return null;
  return { text: found.text, ...positionAt(lineStarts(text), found.offset) };
}
