// The Markdown editor's formatting actions as pure text transforms. Each takes the
// lines that the selection touches and the selection in them ({ lines, from, to }, with
// `from`/`to` as { line, ch } counted from the first of those lines) and returns the
// same shape with the new lines and selection. Every action toggles: applied a second
// time to what it returns, it gives back the lines it was given.

const BLOCK_PREFIX = /^[ \t]*(?:(?:[-*+]|\d{1,9}[.)])[ \t]+|>[ \t]?|#{1,6}[ \t]+)*/;

// Inline markers: how a run of the marker's character at either side must look for the
// text to count as wrapped in it ("*" is italic in a run of one or three or more, bold
// in a run of two or more).
const INLINE_MARKERS = {
  bold: { marker: '**', runOk: (run) => run >= 2 },
  italic: { marker: '*', runOk: (run) => run === 1 || run >= 3 },
  strike: { marker: '~~', runOk: (run) => run >= 2 },
  code: { marker: '`', runOk: (run) => run === 1 },
};

function runAt(text, index, step, char) {
  let run = 0;
  for (let i = index; i >= 0 && i < text.length && text[i] === char; i += step) run += 1;
  return run;
}

function wrappedInside(text, { marker, runOk }) {
  const char = marker[0];
  return text.length >= 2 * marker.length && text.startsWith(marker) && text.endsWith(marker)
    && runOk(runAt(text, 0, 1, char)) && runOk(runAt(text, text.length - 1, -1, char));
}

function wrappedOutside(line, start, end, { marker, runOk }) {
  const char = marker[0];
  return line.slice(0, start).endsWith(marker) && line.slice(end).startsWith(marker)
    && runOk(runAt(line, start - 1, -1, char)) && runOk(runAt(line, end, 1, char));
}

// The part of each line that the selection covers. Over several lines, the parts leave
// out the lines' block prefixes (list markers, quote marks, heading marks), the spaces
// around and the lines left blank.
function segmentsOf({ lines, from, to }) {
  const multi = from.line !== to.line;
  const segments = [];
  for (let line = from.line; line <= to.line; line += 1) {
    const text = lines[line];
    let start = line === from.line ? from.ch : 0;
    let end = line === to.line ? to.ch : text.length;
    if (multi) {
      start = Math.max(start, BLOCK_PREFIX.exec(text)[0].length);
      while (start < end && /\s/.test(text[start])) start += 1;
      while (end > start && /\s/.test(text[end - 1])) end -= 1;
      if (start >= end) continue;
    }
    segments.push({ line, start, end });
  }
  return segments;
}

function toggleInline(block, kind) {
  const spec = INLINE_MARKERS[kind];
  const { marker } = spec;
  const lines = [...block.lines];
  const segments = segmentsOf(block);
  if (segments.length === 0) return block;
  const inside = segments.every(({ line, start, end }) => wrappedInside(lines[line].slice(start, end), spec));
  const outside = !inside && segments.every(({ line, start, end }) => wrappedOutside(lines[line], start, end, spec));
  const m = marker.length;
  const placed = segments.map(({ line, start, end }) => {
    const text = lines[line];
    if (inside) {
      lines[line] = text.slice(0, start) + text.slice(start + m, end - m) + text.slice(end);
      return { line, start, end: end - 2 * m };
    }
    if (outside) {
      lines[line] = text.slice(0, start - m) + text.slice(start, end) + text.slice(end + m);
      return { line, start: start - m, end: end - m };
    }
    lines[line] = text.slice(0, start) + marker + text.slice(start, end) + marker + text.slice(end);
    return { line, start: start + m, end: end + m };
  });
  const first = placed[0];
  const last = placed[placed.length - 1];
  if (placed.length === 1) return { lines, from: { line: first.line, ch: first.start }, to: { line: last.line, ch: last.end } };
  // Over several lines the selection takes in the markers, so that the next toggle finds them.
  const grow = inside || outside ? 0 : m;
  return { lines, from: { line: first.line, ch: first.start - grow }, to: { line: last.line, ch: last.end + grow } };
}

// ---- Links ----------------------------------------------------------------------

function offsetOf(lines, { line, ch }) {
  let offset = ch;
  for (let i = 0; i < line; i += 1) offset += lines[i].length + 1;
  return offset;
}

function positionOf(text, offset) {
  const before = text.slice(0, offset).split('\n');
  return { line: before.length - 1, ch: before[before.length - 1].length };
}

const LINK = /\[((?:[^\]\n]|\n(?![ \t]*\n))*)\]\(([^)\n]*)\)/g;

// [selection](url), or, when the selection lies in a link, the link's text alone.
function toggleLink(block, url) {
  const text = block.lines.join('\n');
  const start = offsetOf(block.lines, block.from);
  const end = offsetOf(block.lines, block.to);
  for (const match of text.matchAll(LINK)) {
    const linkEnd = match.index + match[0].length;
    if (start >= match.index && end <= linkEnd && !(start === linkEnd && end === linkEnd)) {
      const result = text.slice(0, match.index) + match[1] + text.slice(linkEnd);
      return withSelection(result, match.index, match.index + match[1].length);
    }
  }
  const label = text.slice(start, end);
  const result = `${text.slice(0, start)}[${label}](${url})${text.slice(end)}`;
  return withSelection(result, start + 1, start + 1 + label.length);
}

function withSelection(text, start, end) {
  return { lines: text.split('\n'), from: positionOf(text, start), to: positionOf(text, end) };
}

// ---- Line prefixes ------------------------------------------------------------------

// The lines an action on whole lines covers: a selection that ends at the start of a
// line leaves that line out.
function coveredLines({ from, to }) {
  const last = to.line > from.line && to.ch === 0 ? to.line - 1 : to.line;
  const indexes = [];
  for (let line = from.line; line <= last; line += 1) indexes.push(line);
  return indexes;
}

// Rewrites the covered lines with `rewrite(text, index among the changed lines)` and
// keeps the selection on the same text.
function rewriteLines(block, rewrite, { skipBlank = true } = {}) {
  const lines = [...block.lines];
  const covered = coveredLines(block);
  const chosen = covered.filter((line) => !skipBlank || lines[line].trim() !== '' || covered.length === 1);
  const shift = new Map();
  chosen.forEach((line, index) => {
    const before = lines[line];
    lines[line] = rewrite(before, index);
    shift.set(line, lines[line].length - before.length);
  });
  const move = ({ line, ch }) => ({ line, ch: Math.max(0, Math.min(lines[line].length, ch + (shift.get(line) || 0))) });
  return { lines, from: move(block.from), to: move(block.to) };
}

function chosenLines(block) {
  const covered = coveredLines(block);
  const nonBlank = covered.filter((line) => block.lines[line].trim() !== '');
  return (nonBlank.length > 0 ? nonBlank : covered).map((line) => block.lines[line]);
}

const HEADING = /^ {0,3}#{1,6}(?:[ \t]+|$)/;

function toggleHeading(block, level) {
  const mark = '#'.repeat(level);
  const exact = new RegExp(`^ {0,3}${mark}(?:[ \\t]+|$)`);
  const all = chosenLines(block).every((text) => exact.test(text) && !text.trimStart().startsWith(mark + '#'));
  return rewriteLines(block, (text) => (all ? text.replace(exact, '') : `${mark} ${text.replace(HEADING, '')}`));
}

const BULLET = /^([ \t]*)[-*+][ \t]+/;
const NUMBER = /^([ \t]*)\d{1,9}[.)][ \t]+/;

function toggleList(block, ordered) {
  const own = ordered ? NUMBER : BULLET;
  const other = ordered ? BULLET : NUMBER;
  const all = chosenLines(block).every((text) => own.test(text));
  return rewriteLines(block, (text, index) => {
    if (all) return text.replace(own, '$1');
    const marker = ordered ? `${index + 1}. ` : '- ';
    const bare = text.replace(other, '$1');
    const indent = /^[ \t]*/.exec(bare)[0];
    return indent + marker + bare.slice(indent.length);
  });
}

const QUOTE = /^ {0,3}>[ \t]?/;

function toggleQuote(block) {
  const all = chosenLines(block).every((text) => QUOTE.test(text));
  return rewriteLines(block, (text) => (all ? text.replace(QUOTE, '') : (text === '' ? '>' : `> ${text}`)),
    { skipBlank: false });
}

// ---- Code ---------------------------------------------------------------------------

const FENCE = /^ {0,3}(`{3,}|~{3,})/;

// A code span on one line; over several lines a fenced block around the whole lines.
function toggleCode(block) {
  if (block.from.line === block.to.line) return toggleInline(block, 'code');
  const covered = coveredLines(block);
  const first = covered[0];
  const last = covered[covered.length - 1];
  const lines = [...block.lines];
  const opening = FENCE.exec(lines[first]);
  if (opening && last > first && new RegExp(`^ {0,3}${opening[1][0]}{${opening[1].length},}[ \\t]*$`).test(lines[last])) {
    lines.splice(last, 1);
    lines.splice(first, 1);
    const end = last - 2;
    return { lines, from: { line: first, ch: 0 }, to: { line: end, ch: lines[end].length } };
  }
  lines.splice(last + 1, 0, '```');
  lines.splice(first, 0, '```');
  return { lines, from: { line: first, ch: 0 }, to: { line: last + 2, ch: 3 } };
}

// Action id -> transform. `options.url` is a link's target (empty when none is known).
export const FORMAT_ACTIONS = Object.freeze({
  bold: (block) => toggleInline(block, 'bold'),
  italic: (block) => toggleInline(block, 'italic'),
  strikethrough: (block) => toggleInline(block, 'strike'),
  code: toggleCode,
  link: (block, options = {}) => toggleLink(block, options.url || ''),
  heading1: (block) => toggleHeading(block, 1),
  heading2: (block) => toggleHeading(block, 2),
  heading3: (block) => toggleHeading(block, 3),
  heading4: (block) => toggleHeading(block, 4),
  heading5: (block) => toggleHeading(block, 5),
  heading6: (block) => toggleHeading(block, 6),
  orderedList: (block) => toggleList(block, true),
  unorderedList: (block) => toggleList(block, false),
  quote: toggleQuote,
});

export function applyFormat(action, block, options) {
  const transform = FORMAT_ACTIONS[action];
  if (!transform) throw new Error(`unknown formatting action ${action}`);
  return transform(block, options);
}

// A link target worth taking from the clipboard: one web or mail address, nothing else.
export function clipboardLinkTarget(text) {
  const candidate = String(text || '').trim();
  return candidate.length <= 2048 && /^(?:https?:\/\/|mailto:)[^\s<>()]+$/i.test(candidate) ? candidate : '';
}

// A table of `rows` body rows and `columns` columns, with empty header cells.
export function tableMarkdown(rows, columns) {
  const line = (cell) => `|${Array.from({ length: columns }, () => cell).join('|')}|`;
  return [line('     '), line(' --- '), ...Array.from({ length: rows }, () => line('     '))].join('\n');
}
