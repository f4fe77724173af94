// Bounds how deeply the blocks of a style sheet nest. The web engine's style handling
// recurses over nested rules and ends the whole web process somewhere past a few
// hundred levels, so style sheet text from outside (an article's style elements, a
// custom theme, the theme editor's draft, an imported file) passes through here before
// the engine sees it. Real style sheets nest a few levels; 64 leaves ample room.
//
// boundCssNesting(text[, limit]) gives { text, dropped }: the text with every statement
// (a rule, an at-rule or a declaration) removed whole that opens a block deeper than
// `limit`, and whether anything was removed. Everything else stays as it was, byte for
// byte, so the result parses as the original does, only without the removed
// statements. Blocks of every kind count: braces, parentheses (functions included) and
// brackets, as the engine's tokenizer nests them alike.
//
// The scan follows the tokenizer of CSS Syntax Level 3 where it matters for blocks:
// braces inside comments, strings, escapes and unquoted url(...) tokens open nothing,
// and a closing character that does not match the innermost open block is an ordinary
// character. One pass, each character looked at a bounded number of times; unclosed
// blocks simply stay open at the end, as the engine closes them.

export const CSS_NESTING_LIMIT = 64;

export const cssNesting = (() => {
  const closerOf = { '{': '}', '(': ')', '[': ']' };
  const isNewline = (code) => code === 10 || code === 13 || code === 12;
  const isWhitespace = (code) => code === 32 || code === 9 || isNewline(code);
  const isHexDigit = (code) => (code >= 48 && code <= 57) || (code >= 65 && code <= 70) || (code >= 97 && code <= 102);
  const isNameCode = (code) => (code >= 97 && code <= 122) || (code >= 65 && code <= 90) || (code >= 48 && code <= 57)
    || code === 45 || code === 95 || code >= 0x80;
  // A backslash starts an escape unless a newline (or nothing) follows it.
  const isEscape = (text, i) => text.charCodeAt(i) === 92 && i + 1 < text.length && !isNewline(text.charCodeAt(i + 1));

  // The end of the escape at i (a backslash with one character, or with up to six hex
  // digits and one optional white space) and the code point it stands for.
  function escapeAt(text, i) {
    let end = i + 1;
    if (!isHexDigit(text.charCodeAt(end))) return { end: end + 1, value: text[end] };
    while (end < i + 7 && isHexDigit(text.charCodeAt(end))) end += 1;
    const code = parseInt(text.slice(i + 1, end), 16);
    if (text[end] === '\r' && text[end + 1] === '\n') end += 2;
    else if (isWhitespace(text.charCodeAt(end))) end += 1;
    const valid = code > 0 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff);
    return { end, value: valid ? String.fromCodePoint(code) : '\ufffd' };
  }

  // The end of the name that starts at i.
  function nameEnd(text, i) {
    let end = i;
    while (end < text.length) {
      if (isNameCode(text.charCodeAt(end))) end += 1;
      else if (isEscape(text, end)) end = escapeAt(text, end).end;
      else break;
    }
    return end;
  }

  // Whether the name from i to end reads "url", escapes decoded, in any case.
  function isUrlName(text, i, end) {
    if (end - i === 3) return text.slice(i, end).toLowerCase() === 'url';
    // Escaped letters take at most eight characters each.
    if (end - i > 24 || !text.slice(i, end).includes('\\')) return false;
    let value = '';
    for (let j = i; j < end;) {
      if (isEscape(text, j)) {
        const escape = escapeAt(text, j);
        value += escape.value;
        j = escape.end;
      } else {
        value += text[j];
        j += 1;
      }
    }
    return value.toLowerCase() === 'url';
  }

  // The end of the string whose quote is at i: after the closing quote, at an unescaped
  // newline (which ends a bad string and stays outside it) or at the end of the text.
  function stringEnd(text, i) {
    const quote = text.charCodeAt(i);
    let j = i + 1;
    while (j < text.length) {
      const code = text.charCodeAt(j);
      if (code === quote) return j + 1;
      if (isNewline(code)) return j;
      if (code === 92) {
        j += text[j + 1] === '\r' && text[j + 2] === '\n' ? 3 : 2;
      } else {
        j += 1;
      }
    }
    return text.length;
  }

  // The end of an unquoted url(...) token (or of a bad one's remnants) whose contents
  // start at i: after the closing parenthesis, or at the end of the text.
  function urlEnd(text, i) {
    let j = i;
    while (j < text.length) {
      if (text.charCodeAt(j) === 41) return j + 1;
      j += isEscape(text, j) ? 2 : 1;
    }
    return text.length;
  }

  function bound(css, limit = CSS_NESTING_LIMIT) {
    const text = typeof css === 'string' ? css : String(css ?? '');
    // Each open block, outermost first, under the top level (frames[0]). A frame that
    // holds statements (the top level, a brace block) notes where its current statement
    // began and whether it is an at-rule; other frames point to the frame whose
    // statement they belong to.
    const top = { kind: 'top', start: 0, began: false, atRule: false };
    top.owner = top;
    const frames = [top];
    let frame = top;
    const kept = [];
    let keptFrom = 0;
    // While a statement is being removed: the frame that holds it, and where it began.
    let removing = null;

    function noteToken(c) {
      if (frame.owner === frame && !frame.began) {
        frame.began = true;
        frame.atRule = c === '@';
      }
    }

    function nextStatement(owner, start) {
      owner.start = start;
      owner.began = false;
      owner.atRule = false;
    }

    function removeUpTo(end) {
      kept.push(text.slice(keptFrom, removing.from));
      keptFrom = end;
      nextStatement(removing.owner, end);
      removing = null;
    }

    function open(c, i) {
      noteToken(c);
      if (!removing && frames.length > limit) {
        removing = { owner: frame.owner, from: frame.owner.start };
      }
      const opened = { kind: c, start: i + 1, began: false, atRule: false, owner: null };
      opened.owner = c === '{' ? opened : frame.owner;
      frames.push(opened);
      frame = opened;
    }

    // A closing character at i that matches the innermost block.
    function close(i) {
      const closed = frames.pop();
      frame = frames[frames.length - 1];
      // The block holding the statement ends before the statement did; its brace stays.
      if (removing && closed === removing.owner) removeUpTo(i);
      if (closed.kind !== '{' || frame.owner !== frame) return;
      // A block at statement level ends its statement (a rule or an at-rule).
      if (!removing) nextStatement(frame, i + 1);
      else if (frame === removing.owner) removeUpTo(i + 1);
    }

    function semicolon(i) {
      noteToken(';');
      // At the top level only an at-rule ends at a semicolon; a rule's prelude goes on.
      if (frame.owner !== frame || (frame === top && !frame.atRule)) return;
      if (!removing) nextStatement(frame, i + 1);
      else if (frame === removing.owner) removeUpTo(i + 1);
    }

    let i = 0;
    while (i < text.length) {
      const code = text.charCodeAt(i);
      const c = text[i];
      if (isWhitespace(code)) {
        i += 1;
      } else if (code === 47 && text.charCodeAt(i + 1) === 42) {
        const end = text.indexOf('*/', i + 2);
        i = end === -1 ? text.length : end + 2;
      } else if (code === 34 || code === 39) {
        noteToken(c);
        i = stringEnd(text, i);
      } else if (c === '{' || c === '(' || c === '[') {
        open(c, i);
        i += 1;
      } else if (c === '}' || c === ')' || c === ']') {
        noteToken(c);
        if (closerOf[frame.kind] === c) close(i);
        i += 1;
      } else if (code === 59) {
        semicolon(i);
        i += 1;
      } else if ((code === 35 || code === 64) && (isNameCode(text.charCodeAt(i + 1)) || isEscape(text, i + 1))) {
        // A hash or an at-keyword: its name is no url( even when it reads so.
        noteToken(c);
        i = nameEnd(text, i + 1);
      } else if (isNameCode(code) || isEscape(text, i)) {
        noteToken(c);
        const start = i;
        i = nameEnd(text, i);
        if (text.charCodeAt(i) === 40 && isUrlName(text, start, i)) {
          let j = i + 1;
          while (isWhitespace(text.charCodeAt(j))) j += 1;
          // url("...") is an ordinary function; unquoted, it is one token to its ")".
          if (text[j] !== '"' && text[j] !== "'") i = urlEnd(text, j);
        }
      } else {
        noteToken(c);
        i += 1;
      }
    }
    if (removing) removeUpTo(text.length);
    if (kept.length === 0) return { text, dropped: false };
    kept.push(text.slice(keptFrom));
    return { text: kept.join(''), dropped: true };
  }

  return { bound };
})();

export function boundCssNesting(css, limit = CSS_NESTING_LIMIT) {
  return cssNesting.bound(css, limit);
}
