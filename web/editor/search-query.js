// The query of the editor's find and replace, as a regular expression: the text
// itself or a regular expression, with or without case, and "whole word".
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
  const flags = `g${caseSensitive ? '' : 'i'}`;
  if (!wholeWord) return new RegExp(source, regexp ? flags : `${flags}u`);
  try {
    return new RegExp(`(?<!${wordCharacter})(?:${source})(?!${wordCharacter})`, `${flags}u`);
  } catch (error) {
    // A regular expression valid only without the "u" flag (say `\-`): plain word boundaries.
    if (!regexp) throw error;
    return new RegExp(`\\b(?:${source})\\b`, flags);
  }
}

// Whether a query can match no text at all (`a*`, `^`, `\b`): searching for it would
// never move on, so such a query finds nothing.
export function matchesEmpty(query) {
  const probe = new RegExp(query.source, query.flags.replace('g', ''));
  return ['', 'a', ' a'].some((sample) => {
    const match = probe.exec(sample);
    return match !== null && match[0] === '';
  });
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
