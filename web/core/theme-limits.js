// Bounds on the theme style sheets the program takes in (imported files, saved and
// stored custom themes), so that no sheet can hold the window for long: the parser and
// the formatter both slow down sharply, or run out of stack, on deeply nested sheets.
// Pure functions; loaded by the main page, the CSS editor, its import worker and the
// preview.

import { CSS_NESTING_LIMIT } from './css-nesting-bound.js';

// Themes are a few tens of kilobytes; the program's own take under 20 KB.
export const maxThemeSheetLength = 512 * 1024;
export const maxThemeSheetSizeText = '512 KB';

export const bracketPairs = { '(': ')', '[': ']', '{': '}' };

export function isNewline(ch) {
  return ch === '\n' || ch === '\r' || ch === '\f';
}

// Where a quoted string that opens at `start` ends: after its closing quote, or at the
// line end or the text's end where a string left open stops.
export function stringEnd(css, start) {
  const quote = css[start];
  let i = start + 1;
  while (i < css.length) {
    const ch = css[i];
    if (ch === quote) return i + 1;
    if (isNewline(ch)) return i;
    i += ch === '\\' ? 2 : 1;
  }
  return css.length;
}

// Where an unquoted url( ... ) that opens its argument at `start` ends: quotes and
// brackets inside it are part of the address, not of the sheet's structure.
export function unquotedUrlEnd(css, start) {
  let i = start;
  while (i < css.length && /\s/.test(css[i])) i += 1;
  if (css[i] === '"' || css[i] === "'") return -1;
  while (i < css.length && css[i] !== ')') i += css[i] === '\\' ? 2 : 1;
  return i;
}

export function opensUrl(css, i) {
  return css[i] === '(' && i >= 3 && css.slice(i - 3, i).toLowerCase() === 'url';
}

// Whether brackets (of the kinds `openers` names) stand inside one another deeper than
// `limit` anywhere in the sheet, outside strings and comments. One pass; stops at the
// first place too deep.
// The limit is the one every outside style sheet is bounded to (core/css-nesting-bound.js).
export function exceedsNestingDepth(css, limit = CSS_NESTING_LIMIT, openers = '([{') {
  const text = String(css);
  const closers = [...openers].map((opener) => bracketPairs[opener]).join('');
  let depth = 0;
  let i = 0;
  while (i < text.length) {
    const ch = text[i];
    if (ch === '/' && text[i + 1] === '*') {
      const close = text.indexOf('*/', i + 2);
      i = close < 0 ? text.length : close + 2;
    } else if (ch === '"' || ch === "'") {
      i = stringEnd(text, i);
    } else if (ch === '\\') {
      i += 2;
    } else if (opensUrl(text, i) && unquotedUrlEnd(text, i + 1) >= 0) {
      i = unquotedUrlEnd(text, i + 1) + 1;
    } else {
      if (openers.includes(ch)) {
        depth += 1;
        if (depth > limit) return true;
      } else if (closers.includes(ch) && depth > 0) {
        depth -= 1;
      }
      i += 1;
    }
  }
  return false;
}
