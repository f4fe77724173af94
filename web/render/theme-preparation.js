// Theme preparation: pure functions from style sheet text to style sheet text.
// `modifyCodeblockCss` uses the css-tree library, found as the global `csstree`.

import { parseSheetTree } from '../core/css-parse.js';

// Custom properties are defined by "--name:" and a value up to a semicolon. A value is
// either text with one parenthesised group (itself holding at most one more level, and
// possibly semicolons, as a data address does) followed by a semicolon, or any text up
// to a semicolon. Definitions are read left to right without overlap, as the pattern
//   --([a-zA-Z0-9\-]+):\s*([^;()]*\((?:[^()]|\([^()]*\))*\)[^;()]*|[^;]+);
// would find them; a regular expression takes time quadratic in the length of runs
// such as "-----" or of definitions left without a semicolon, so they are read by the
// scanner below, which looks at each character a bounded number of times.
export const cssVariableReference = /var\(--([a-zA-Z0-9\-]+)\)/g;

// Resolving may put values inside values, and a theme can make that grow without end
// (each variable twice the one before): past this much work the theme is refused.
export const maxVariableWork = 4 * 1024 * 1024;

export class ThemeTooComplexError extends Error {
  constructor() {
    super('主题过于复杂');
    this.name = 'ThemeTooComplexError';
  }
}

export function isNameCode(code) {
  return (code >= 48 && code <= 57) || (code >= 65 && code <= 90) || (code >= 97 && code <= 122) || code === 45;
}

// The white space of "\s" in a regular expression.
export const whiteSpace = /\s/;

// For each index, the first index at or after it whose character is in `chars`
// (text length when none).
export function nextIndexTable(text, chars) {
  const table = new Int32Array(text.length + 1);
  table[text.length] = text.length;
  for (let i = text.length - 1; i >= 0; i -= 1) table[i] = chars.includes(text[i]) ? i : table[i + 1];
  return table;
}

export function definitionScanner(css) {
  const n = css.length;
  const nextSemicolon = nextIndexTable(css, ';');
  const nextSpecial = nextIndexTable(css, ';()');
  const nextParen = nextIndexTable(css, '()');
  const groupEnds = new Map();

  // The group opened at `open`: plain characters and pairs "( ... )" without parens
  // inside, up to its ")"; -1 when it is not closed so.
  function groupEnd(open) {
    if (groupEnds.has(open)) return groupEnds.get(open);
    let end = -1;
    let j = nextParen[open + 1];
    while (j < n) {
      if (css[j] === ')') {
        end = j;
        break;
      }
      const k = nextParen[j + 1];
      if (k >= n || css[k] === '(') break;
      j = nextParen[k + 1];
    }
    groupEnds.set(open, end);
    return end;
  }

  // The semicolon that ends a value starting at `start`, or -1.
  function valueEnd(start) {
    const open = nextSpecial[start];
    if (open < n && css[open] === '(') {
      const close = groupEnd(open);
      if (close >= 0) {
        const semicolon = nextSpecial[close + 1];
        if (semicolon < n && css[semicolon] === ';') return semicolon;
      }
    }
    if (start < n && css[start] !== ';' && nextSemicolon[start] < n) return nextSemicolon[start];
    return -1;
  }

  // Every definition as [name, value text], in the order found.
  return function definitions() {
    const found = [];
    let at = css.indexOf('--');
    while (at >= 0) {
      const nameStart = at + 2;
      let nameEnd = nameStart;
      while (nameEnd < n && isNameCode(css.charCodeAt(nameEnd))) nameEnd += 1;
      // Every later start inside this run of name characters ends at the same place.
      let next = nameEnd;
      if (nameEnd > nameStart && css[nameEnd] === ':') {
        let start = nameEnd + 1;
        while (start < n && whiteSpace.test(css[start])) start += 1;
        let end = valueEnd(start);
        let value = end >= 0 ? css.slice(start, end) : null;
        // "--a: ;": the white space before the semicolon is the value.
        if (end < 0 && start > nameEnd + 1 && css[start] === ';') {
          end = start;
          value = css[start - 1];
        }
        if (value !== null) {
          found.push([css.slice(nameStart, nameEnd), value]);
          next = end + 1;
        }
      }
      at = css.indexOf('--', next);
    }
    return found;
  };
}

// Replaces each reference in `text` whose name has a non-empty value in `values`
// by `resolve(value)`; inserted text is not scanned again.
export function replaceVariableReferences(text, values, resolve) {
  return text.replace(cssVariableReference, (reference, name) => {
    const value = values.get(name);
    return value ? resolve(value) : reference;
  });
}

// Removes every ":root", optional white space and its block up to the first "}".
export function removeRootBlocks(css) {
  const kept = [];
  let from = 0;
  let at = css.indexOf(':root');
  while (at >= 0) {
    let open = at + 5;
    while (open < css.length && whiteSpace.test(css[open])) open += 1;
    if (css[open] === '{') {
      const close = css.indexOf('}', open + 1);
      // Without a closing brace no later block can close either.
      if (close < 0) break;
      kept.push(css.slice(from, at));
      from = close + 1;
      at = css.indexOf(':root', from);
    } else {
      at = css.indexOf(':root', at + 1);
    }
  }
  kept.push(css.slice(from));
  return kept.join('');
}

// Every resolvable var(--name) replaced by its value, and the :root blocks dropped, so the
// sheet also works where definitions cannot reach (inline styles). Throws
// ThemeTooComplexError when resolving would take more than a bounded amount of work.
export function replaceCSSVariables(css) {
  const values = new Map();
  for (const [name, value] of definitionScanner(css)()) {
    values.set(name, value.trim().replace(/\n/g, ''));
  }
  let work = css.length;
  const charge = (length) => {
    work += length;
    if (work > maxVariableWork + 4 * css.length) throw new ThemeTooComplexError();
  };
  // `seen` spans the whole resolution of one definition, so a value met twice is put in
  // as it is: resolution ends also for self- and mutual references.
  const resolve = (value, seen) => {
    charge(value.length);
    if (seen.has(value)) return value;
    seen.add(value);
    return replaceVariableReferences(value, values, (inner) => resolve(inner, seen));
  };
  for (const [name, value] of values) {
    values.set(name, resolve(value, new Set()));
  }
  const replaced = replaceVariableReferences(css, values, (value) => {
    charge(value.length);
    return value;
  });
  return removeRootBlocks(replaced);
}

export function firstSelectorText(rule) {
  if (!rule.prelude || rule.prelude.type !== 'SelectorList') return null;
  const first = rule.prelude.children.first;
  return first ? csstree.generate(first) : null;
}

export function lastDeclaration(block, property) {
  let found = null;
  block.children.forEach((node) => {
    if (node.type === 'Declaration' && node.property === property) found = node;
  });
  return found;
}

export function rawDeclaration(property, value) {
  return { type: 'Declaration', important: false, property, value: { type: 'Raw', value } };
}

// The user's code font family goes in front of the theme's families.
export function adjustCodeFontFamily(block, fontFamily) {
  const declaration = lastDeclaration(block, 'font-family');
  if (declaration) {
    const oldValue = csstree.generate(declaration.value);
    declaration.value = { type: 'Raw', value: `${fontFamily}, ${oldValue}` };
  } else {
    block.children.prepend(block.children.createItem(rawDeclaration('font-family', JSON.stringify(fontFamily))));
  }
}

// The user's code font size replaces the theme's.
export function adjustCodeFontSize(block, fontSize) {
  let adjusted = false;
  block.children.forEach((node) => {
    if (node.type === 'Declaration' && node.property === 'font-size') {
      node.value = { type: 'Raw', value: fontSize };
      adjusted = true;
    }
  });
  if (!adjusted) {
    const size = `${String(fontSize).replace('px', '')}px`;
    block.children.prepend(block.children.createItem(rawDeclaration('font-size', size)));
  }
}

// Works the code-block font settings into the theme's `#tavrin pre` and
// `#tavrin pre code` rules (decided by the first selector of each rule).
export function modifyCodeblockCss(css, fontSize, fontFamily) {
  const ast = parseSheetTree(css);
  const family = typeof fontFamily === 'string' ? fontFamily.trim() : '';
  csstree.walk(ast, {
    visit: 'Rule',
    leave(rule) {
      const selector = firstSelectorText(rule);
      if (selector === '#tavrin pre code') {
        if (family !== '') adjustCodeFontFamily(rule.block, family);
      } else if (selector === '#tavrin pre') {
        adjustCodeFontSize(rule.block, fontSize);
      }
    },
  });
  return csstree.generate(ast);
}
