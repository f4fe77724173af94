// The query of the editor's find and replace, as a regular expression: the text
// itself or a regular expression, with or without case, and "whole word"; its matches
// in a text and the replacements, as String.prototype.matchAll and replace give them.
// "^" and "$" stand at the start and end of each line, as the writer sees lines.
//
// Whole word: a match may not continue a word on either side. Chinese, Japanese and
// Korean text has no spaces between words, so its characters count as boundaries:
// "word" is found whole in "中文word中文", and "中" in "中文". Pure functions, no
// editor and no page.

const cjk = String.raw`\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}`;
// A character that continues a word: a letter, digit, mark or "_" outside CJK scripts.
const wordCharacter = String.raw`(?:(?![${cjk}])[\p{L}\p{N}\p{M}_])`;

// Escapes the characters with a meaning in a pattern. "-" has one only inside a class,
// and a class never forms here ("[" is escaped), so it stays as it is: under the "u"
// flag "\-" outside a class is a syntax error.
export function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');
}

// A RegExp for the query, or null for an empty one. Throws a SyntaxError (with the
// engine's reason) for an invalid regular expression.
export function buildSearchQuery(text, { caseSensitive = false, wholeWord = false, regexp = false } = {}) {
  if (typeof text !== 'string' || text === '') return null;
  const source = regexp ? text : escapeRegExp(text);
  const flags = `gm${caseSensitive ? '' : 'i'}`;
  if (!wholeWord) return new RegExp(source, regexp ? flags : `${flags}u`);
  try {
    return new RegExp(`(?<!${wordCharacter})(?:${source})(?!${wordCharacter})`, `${flags}u`);
  } catch (error) {
    // A regular expression valid only without the "u" flag (say `\-`): plain word boundaries.
    if (!regexp) throw error;
    return new RegExp(`\\b(?:${source})\\b`, flags);
  }
}

// The replacement for one match (a RegExp exec result), as String.prototype.replace
// makes it: "$$" a dollar sign, "$&" the match, "$`" and "$'" the text before and
// after it, "$<name>" a named group, and "$1"…"$99" a group. Two digits name a group
// only when there are that many groups, else the first digit does and the second is
// text ("$10" with three groups is group 1, then "0"); a reference to no group is
// text. Plain text is taken as it is.
export function expandReplacement(replacement, match, regexp) {
  if (!regexp || !match) return replacement;
  const groups = match.length - 1;
  const input = match.input ?? '';
  const position = match.index ?? 0;
  const group = (index) => match[index] ?? '';
  return replacement.replace(/\$(\$|&|`|'|\d\d?|<([^>]*)>)/g, (whole, what, name) => {
    if (what === '$') return '$';
    if (what === '&') return match[0];
    if (what === '`') return input.slice(0, position);
    if (what === "'") return input.slice(position + match[0].length);
    if (name !== undefined) return match.groups === undefined ? whole : (match.groups[name] ?? '');
    const two = Number(what);
    if (what.length === 2 && two >= 1 && two <= groups) return group(two);
    const one = Number(what[0]);
    if (one >= 1 && one <= groups) return group(one) + what.slice(1);
    return whole;
  });
}

function globalForm(query) {
  return new RegExp(query.source, query.flags.includes('g') ? query.flags : `${query.flags}g`);
}

// Where the search goes on after an empty match at `index`: one character further
// (a whole surrogate pair under the "u" flag), as String.prototype.matchAll does.
function afterEmpty(text, index, unicode) {
  if (unicode && index + 1 < text.length) {
    const unit = text.charCodeAt(index);
    if (unit >= 0xd800 && unit <= 0xdbff) {
      const next = text.charCodeAt(index + 1);
      if (next >= 0xdc00 && next <= 0xdfff) return index + 2;
    }
  }
  return index + 1;
}

// Calls `each(match)` for every match of the query in the text, in order, until it
// returns false. An empty match is a match (at that place, of no text).
function eachMatch(text, query, each) {
  const regexp = globalForm(query);
  for (let match = regexp.exec(text); match !== null; match = regexp.exec(text)) {
    if (each(match) === false) return;
    if (match[0] === '') regexp.lastIndex = afterEmpty(text, regexp.lastIndex, regexp.unicode);
  }
}

// The first `limit` matches as offsets into the text: starts and ends, both in
// increasing order (matches never overlap, and an empty one is followed by none at its
// place); `capped` when the search stopped at the limit.
export function findMatches(text, query, limit = Infinity) {
  const starts = [];
  const ends = [];
  let capped = false;
  eachMatch(text, query, (match) => {
    if (starts.length >= limit) {
      capped = true;
      return false;
    }
    starts.push(match.index);
    ends.push(match.index + match[0].length);
    return true;
  });
  return { starts, ends, capped };
}

// Replacing every match, as one change of the text: the span from the first match's
// start to the last one's end and its new text, with the number of matches replaced;
// null when there is none. An empty match is replaced by inserting.
export function replaceAllChange(text, query, replacement, regexp) {
  const pieces = [];
  let from = -1;
  let last = 0;
  let count = 0;
  eachMatch(text, query, (match) => {
    if (from < 0) {
      from = match.index;
      last = match.index;
    }
    pieces.push(text.slice(last, match.index), expandReplacement(replacement, match, regexp));
    last = match.index + match[0].length;
    count += 1;
  });
  return count === 0 ? null : { from, to: last, text: pieces.join(''), count };
}

// Replacing the one match from `start` to `end`: its new text, or null when the query
// does not match just that there (the text changed since it was found).
export function replaceOneChange(text, query, start, end, replacement, regexp) {
  const sticky = new RegExp(query.source, `${query.flags.replace('g', '')}y`);
  sticky.lastIndex = start;
  const match = sticky.exec(text);
  if (match === null || match.index + match[0].length !== end) return null;
  return { from: start, to: end, text: expandReplacement(replacement, match, regexp) };
}

// The index of the first of the increasing `offsets` at or after `offset`
// (offsets.length when none is).
export function firstAtOrAfter(offsets, offset) {
  let low = 0;
  let high = offsets.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (offsets[middle] < offset) low = middle + 1;
    else high = middle;
  }
  return low;
}
