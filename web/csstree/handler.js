// Adapting style sheets written for other Markdown tools to the article's theme
// layout: every rule scoped under #tavrin, only selectors the rendered article can
// match and the WeChat copy can carry, no at-rules, defaults for images and tables.
// Pure text-to-text functions; they find css-tree as the global `csstree`, the
// formatter as the globals `prettier` and `prettierPlugins`, and the theme limits of
// core/theme-limits.js. They run in the import worker (theme-import/import-worker.js).

import { exceedsNestingDepth, maxThemeSheetLength, maxThemeSheetSizeText } from '../core/theme-limits.js';
import { CSS_NESTING_LIMIT, boundCssNesting } from '../core/css-nesting-bound.js';
import { parseSheetTree } from '../core/css-parse.js';

export const allowedTypeSelector = [
  '*', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'p', 'em', 'strong', 'ul', 'ol', 'li', 'img', 'table',
  'thead', 'tbody', 'th', 'td', 'tr', 'blockquote', 'code', 'pre', 'hr', 'a', 'span', 'del',
];
export const allowedClassSelector = ['footnote', 'footnote-num', 'footnote-txt'];
export const allowedPseudoElement = ['before', 'after'];
export const allowedPseudoClass = ['root', 'nth-child'];
export const keptIdSelector = ['tavrin', 'footnotes'];

// Heading markup of WeChat editors: the heading's text in `.content`, decorations in
// `.prefix` and `.suffix` spans around it. Turned on by compatibility mode 1.
export const headingSpanMode = 1;

export const cellDeclarations = [
  'font-size: 0.75em', 'padding: 9px 12px', 'line-height: 22px', 'color: #222',
  'border: 1px solid #d8d8d8', 'vertical-align: top',
];

// Appended for each kind the sheet has no rule of, in this order.
export const defaultRules = [
  ['image', '#tavrin img', ['max-width: 100%', 'height: auto', 'margin: 0 auto', 'display: block']],
  ['table', '#tavrin table', [
    'border-collapse: collapse', 'margin: 1.4em auto', 'max-width: 100%', 'table-layout: fixed',
    'text-align: left', 'overflow: auto', 'display: table', 'word-wrap: break-word', 'word-break: break-all',
  ]],
  ['cell', '#tavrin table td', cellDeclarations],
  ['headerCell', '#tavrin table th', [...cellDeclarations, 'font-weight: bold', 'background-color: #f0f0f0']],
];

export function fixPseudoElements(css) {
  return css.replace(/([^:]):(before|after|first-line|first-letter)/g, '$1::$2');
}

// ---- Selector components ---------------------------------------------------------

export const tavrinId = () => ({ type: 'IdSelector', name: 'tavrin' });
export const descendant = () => ({ type: 'Combinator', name: ' ' });
export const scoped = (component) => [tavrinId(), descendant(), component];

export const isTavrinId = (node) => node && node.type === 'IdSelector' && node.name === 'tavrin';
export const isCombinator = (node) => node && node.type === 'Combinator';

// Each step maps a selector's components (an array) to new components; an empty
// array is a dropped selector.

export function dropAttributeSelectors(components) {
  return components.some((node) => node.type === 'AttributeSelector') ? [] : components;
}

// Selectors of one kind (type or class): a name not allowed drops the selector, an
// allowed one that starts the selector is put under #tavrin; `replace` may give a
// node to stand in place of a name first.
export function scopeSelectorsOfKind(components, kind, allowed, replace = () => null) {
  const result = [];
  for (const [index, node] of components.entries()) {
    const replacement = node.type === kind ? replace(node) : null;
    if (node.type !== kind) {
      result.push(node);
    } else if (replacement) {
      result.push(replacement);
    } else if (!allowed.includes(node.name)) {
      return [];
    } else if (index === 0) {
      result.push(...scoped(node));
    } else {
      result.push(node);
    }
  }
  return result;
}

// The page itself (html, body) stands for the article.
export function scopeTypeSelectors(components) {
  return scopeSelectorsOfKind(components, 'TypeSelector', allowedTypeSelector,
    (node) => (node.name === 'html' || node.name === 'body' ? tavrinId() : null));
}

// The heading spans become the heading's own text span and its two pseudo-elements:
// `#page h2 .suffix` becomes `#page h2::after`. The combinator in front of a decoration
// span goes, whether descendant or child, since `h2 > ::after` would name the
// pseudo-element of the heading's children rather than of the heading.
export function translateHeadingSpans(components) {
  const result = [];
  for (const node of components) {
    if (node.type !== 'ClassSelector') {
      result.push(node);
    } else if (node.name === 'content') {
      // A type already written in the same compound (span.content) stays the only one.
      const previous = result[result.length - 1];
      if (!previous || isCombinator(previous) || previous.type !== 'TypeSelector') {
        result.push({ type: 'TypeSelector', name: 'span' });
      }
    } else if (node.name === 'prefix' || node.name === 'suffix') {
      const previous = result[result.length - 1];
      if (previous && (previous.name === ' ' || previous.name === '>') && isCombinator(previous)) result.pop();
      result.push({ type: 'PseudoElementSelector', name: node.name === 'prefix' ? 'before' : 'after', children: null });
    } else {
      result.push(node);
    }
  }
  return result;
}

export function scopeClassSelectors(components) {
  return scopeSelectorsOfKind(components, 'ClassSelector', allowedClassSelector);
}

export function renameIdSelectors(components) {
  return components.map((node) =>
    node.type === 'IdSelector' && !keptIdSelector.includes(node.name) ? tavrinId() : node);
}

// A page and its container both become #tavrin (`html body p`, `body #write p`); a
// chain `#tavrin #tavrin p` would then match nothing, so it is cut to `#tavrin p`.
export function mergeRepeatedContainer(components) {
  const result = [...components];
  for (let i = 0; i + 2 < result.length;) {
    const alone = isTavrinId(result[i]) && (i === 0 || isCombinator(result[i - 1]));
    const joined = isCombinator(result[i + 1]) && (result[i + 1].name === ' ' || result[i + 1].name === '>');
    if (alone && joined && isTavrinId(result[i + 2])) {
      result.splice(i, 2);
    } else {
      i += 1;
    }
  }
  return result;
}

export function dropUnknownPseudos(components) {
  const unknown = (node) =>
    (node.type === 'PseudoElementSelector' && !allowedPseudoElement.includes(node.name)) ||
    (node.type === 'PseudoClassSelector' && !allowedPseudoClass.includes(node.name));
  return components.some(unknown) ? [] : components;
}

export function selectorSteps(compatibilityMode) {
  return [
    dropAttributeSelectors,
    scopeTypeSelectors,
    ...(compatibilityMode === headingSpanMode ? [translateHeadingSpans] : []),
    scopeClassSelectors,
    renameIdSelectors,
    mergeRepeatedContainer,
    dropUnknownPseudos,
  ];
}

// ---- Rules -------------------------------------------------------------------------

export function isSelectorRule(node) {
  return node.type === 'Rule' && node.prelude && node.prelude.type === 'SelectorList';
}

export function removeAtrules(ast) {
  csstree.walk(ast, {
    visit: 'Atrule',
    enter(node, item, list) {
      if (list) list.remove(item);
    },
  });
}

export function rewriteSelectors(ast, steps) {
  csstree.walk(ast, {
    visit: 'Rule',
    enter(rule) {
      if (!isSelectorRule(rule)) return;
      rule.prelude.children.forEach((selector) => {
        const components = steps.reduce((parts, step) => (parts.length ? step(parts) : parts),
          selector.children.toArray());
        selector.children = new csstree.List().fromArray(components);
      });
      rule.prelude.children = rule.prelude.children.filter((selector) => !selector.children.isEmpty);
    },
  });
}

export function declarations(block) {
  return block.children.toArray().filter((node) => node.type === 'Declaration');
}

export function hasDeclaration(block, property) {
  return declarations(block).some((node) => node.property.toLowerCase() === property);
}

export function putFirst(block, property, value) {
  block.children.prepend(block.children.createItem({
    type: 'Declaration', important: false, property, value: { type: 'Raw', value },
  }));
}

// Whether a rule's first remaining selector keeps it in the sheet.
export function keptFirstSelector(first) {
  if (!first || first.isEmpty) return false;
  const start = first.first;
  if (start.type === 'PseudoClassSelector') return start.name === 'root';
  return start.type !== 'PseudoElementSelector' && start.type !== 'Combinator';
}

// Removes rules that cannot apply, completes the ones that need defaults, and counts
// the image and table rules.
export function completeRules(ast) {
  const counts = { image: 0, table: 0, cell: 0, headerCell: 0 };
  const isType = (node, name) => node.type === 'TypeSelector' && node.name === name;
  csstree.walk(ast, {
    visit: 'Rule',
    enter(rule, item, list) {
      const first = isSelectorRule(rule) ? rule.prelude.children.first : null;
      if (!first || declarations(rule.block).length === 0 || !keptFirstSelector(first.children)) {
        if (list) list.remove(item);
        return;
      }
      const last = first.children.last;
      const block = rule.block;
      if (last.type === 'PseudoElementSelector') {
        if (!hasDeclaration(block, 'content')) putFirst(block, 'content', '""');
      } else if (isType(last, 'img')) {
        counts.image += 1;
        if (!hasDeclaration(block, 'max-width')) putFirst(block, 'max-width', '100%');
      } else if (isType(last, 'td') || isType(last, 'th')) {
        counts[last.name === 'td' ? 'cell' : 'headerCell'] += 1;
        if (!hasDeclaration(block, 'border')) putFirst(block, 'border', '1px solid #d8d8d8');
      } else if (isType(last, 'table')) {
        counts.table += 1;
        if (!hasDeclaration(block, 'border-collapse')) putFirst(block, 'border-collapse', 'collapse');
      }
    },
  });
  return counts;
}

export function appendDefaultRules(ast, counts) {
  for (const [kind, selector, body] of defaultRules) {
    if (counts[kind] > 0) continue;
    const rule = parseSheetTree(`${selector}{${body.join(';')}}`).children.first;
    ast.children.appendData(rule);
  }
}

// ---- Custom properties ---------------------------------------------------------------

export const variableUse = /var\(\s*--([a-zA-Z0-9-]+)\s*(?:,((?:[^()]|\([^()]*\))*))?\)/g;

// The article preview resolves only the plain form var(--name) (and the WeChat copy
// can carry nothing else), while the engine also reads `var( --name )` and fallbacks.
// Uses of a defined property are written in the plain form; a use of an undefined one
// becomes its fallback, which is what the engine shows for it.
export function normalizeVariableUses(ast) {
  const defined = new Set();
  csstree.walk(ast, {
    visit: 'Declaration',
    enter(node) {
      if (/^--[a-zA-Z0-9-]+$/.test(node.property)) defined.add(node.property.slice(2));
    },
  });
  csstree.walk(ast, {
    visit: 'Declaration',
    enter(node) {
      if (!node.value || node.value.type !== 'Raw' || !node.value.value.includes('var(')) return;
      node.value.value = node.value.value.replace(variableUse, (use, name, fallback) => {
        if (defined.has(name)) return `var(--${name})`;
        return fallback !== undefined && fallback.trim() !== '' ? fallback.trim() : use;
      });
    },
  });
}

// ---- The importer --------------------------------------------------------------------

// The converted sheet as compact text. Never fails: what cannot be read is kept raw.
export function parseCss(css, compatibilityMode) {
  const ast = parseSheetTree(fixPseudoElements(String(css)));
  removeAtrules(ast);
  rewriteSelectors(ast, selectorSteps(compatibilityMode));
  const counts = completeRules(ast);
  appendDefaultRules(ast, counts);
  normalizeVariableUses(ast);
  return csstree.generate(ast);
}

// Laid out for reading; rejects with the formatter's error on text that is not CSS.
export function formatCss(css) {
  return prettier.format(css, {
    parser: 'css',
    plugins: [prettierPlugins.postcss],
    printWidth: 128,
    tabWidth: 4,
  });
}

// Sheets refused before or after converting: too large, nested too deep for the parser
// and the formatter, or with a line too long for the editor to show in good time.
export class SheetRefusedError extends Error {
  constructor(message) {
    super(message);
    this.name = 'Error';
    this.refused = true;
  }
}

// The editor takes seconds to show one line of some tens of thousands of characters,
// and its time grows with the square of the length.
export const maxImportedLineLength = 20000;

export function longestLineLength(text) {
  let longest = 0;
  for (const line of text.split('\n')) longest = Math.max(longest, line.length);
  return longest;
}

// An imported style sheet file, converted and formatted. Themes are a few tens of
// kilobytes: larger files are refused rather than converted.
export async function importCss(css) {
  const text = String(css);
  if (text.length > maxThemeSheetLength) {
    throw new SheetRefusedError(`样式表文件过大（超过 ${maxThemeSheetSizeText}），无法导入`);
  }
  // Values nested this deep are no real theme's and stall the parser: refused. Rules
  // nested past the bound are dropped (core/css-nesting-bound.js), and the result says so.
  if (exceedsNestingDepth(text, CSS_NESTING_LIMIT, '([')) {
    throw new SheetRefusedError(`样式表嵌套过深（超过 ${CSS_NESTING_LIMIT} 层），无法导入`);
  }
  const bounded = boundCssNesting(text);
  const formatted = await formatCss(parseCss(bounded.text, headingSpanMode));
  if (longestLineLength(formatted) > maxImportedLineLength) {
    throw new SheetRefusedError(`样式表中有超过 ${maxImportedLineLength} 个字符的一行，编辑器无法及时显示，没有导入`);
  }
  return bounded.dropped ? `/* 样式嵌套过深，超出 ${CSS_NESTING_LIMIT} 层的规则已忽略。 */\n${formatted}` : formatted;
}

// What the writer is shown for a failed import: the formatter's own report on a sheet
// that is not CSS, and the refusals above, as they are; anything else is a fault of the
// engine (a stack run out on a sheet the checks let through, say), whose text means
// nothing to the writer.
export function importFailure(error) {
  const formatterReport = error && error.name === 'SyntaxError' && /^CssSyntaxError/.test(String(error.message));
  if (formatterReport || (error && error.refused === true)) return { name: error.name, message: String(error.message) };
  console.error('样式表转换失败', error);
  return { name: 'Error', message: '样式表过于复杂（嵌套过深或结构异常），无法转换，没有导入' };
}
