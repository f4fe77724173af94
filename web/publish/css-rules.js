// Style sheets as the publishing converters read them: parsed with css-tree into one
// combined list of style rules, in sheet order. Works on text and css-tree trees only
// (the css-tree library is the page-level `csstree`), so it runs the same in node.

import { parseSheetTree } from '../core/css-parse.js';

export function parseStyleSheet(text) {
  return parseSheetTree(text || '');
}

// One tree holding the top-level items of every sheet, first sheet first.
export function combineStyleSheets(texts) {
  const combined = parseStyleSheet('');
  for (const text of texts) {
    const sheet = parseStyleSheet(text);
    sheet.children.forEach((item) => combined.children.appendData(item));
  }
  return combined;
}

// A rule's declarations as [property, value text, important] triples, in order.
export function declarationsOf(rule) {
  const declarations = [];
  rule.block.children.forEach((node) => {
    if (node.type === 'Declaration') {
      declarations.push([node.property, csstree.generate(node.value), Boolean(node.important)]);
    }
  });
  return declarations;
}

// Every style rule of the tree in sheet order, also those inside at-rules (whose
// conditions the converters ignore). For each: its declarations, the generated text of
// its whole selector list, and its selectors when the list parsed as selectors (null
// otherwise); each selector with its text, specificity, candidate key and, for one that
// ends in ::before or ::after, that pseudo-element and the selector of its element.
export function collectStyleRules(tree) {
  const rules = [];
  csstree.walk(tree, {
    visit: 'Rule',
    enter(rule) {
      const parsed = rule.prelude.type === 'SelectorList';
      rules.push({
        node: rule,
        declarations: declarationsOf(rule),
        listText: csstree.generate(rule.prelude),
        selectors: parsed ? rule.prelude.children.toArray().map(describeSelector) : null,
      });
    },
  });
  return rules;
}

export function describeSelector(selector) {
  const pseudo = pseudoElementOf(selector);
  return {
    text: csstree.generate(selector),
    key: selectorKey(selector),
    specificity: packSpecificity(specificityOf(selector)),
    pseudo: pseudo ? pseudo.name : null,
    hostText: pseudo && pseudo.host ? csstree.generate(pseudo.host) : null,
  };
}

// The pseudo-classes written with one colon that name pseudo-elements.
export const LEGACY_PSEUDO_ELEMENTS = new Set(['before', 'after', 'first-line', 'first-letter']);

export function isPseudoElementNode(node) {
  return node.type === 'PseudoElementSelector' ||
    (node.type === 'PseudoClassSelector' && LEGACY_PSEUDO_ELEMENTS.has(node.name.toLowerCase()));
}

// The pseudo-element a selector ends in: {name: 'before' | 'after', host: the selector
// without it}; for other pseudo-elements, or one that is not last, {name: 'other'};
// null when the selector names none.
export function pseudoElementOf(selector) {
  const nodes = selector.children.toArray();
  const index = nodes.findIndex(isPseudoElementNode);
  if (index < 0) return null;
  const name = nodes[index].name.toLowerCase();
  if (index !== nodes.length - 1 || (name !== 'before' && name !== 'after')) return { name: 'other', host: null };
  const rest = nodes.slice(0, index);
  // "#tavrin ::before" is the pseudo-element of every element inside.
  if (rest.length === 0 || rest[rest.length - 1].type === 'Combinator') rest.push({ type: 'TypeSelector', name: '*' });
  return { name, host: { type: 'Selector', children: new csstree.List().fromArray(rest) } };
}

// Specificity as [ids, classes, types], as the style engine counts it: :is(), :not(),
// :has() and :nth-child(… of S) count their most specific argument, :where() nothing.
export function specificityOf(selector) {
  const total = [0, 0, 0];
  const add = (part) => part.forEach((count, i) => { total[i] += count; });
  const mostSpecific = (list) => {
    let best = [0, 0, 0];
    if (list && list.children) {
      list.children.forEach((inner) => {
        const value = inner.type === 'Selector' ? specificityOf(inner) : [0, 0, 0];
        if (packSpecificity(value) > packSpecificity(best)) best = value;
      });
    }
    return best;
  };
  selector.children.forEach((node) => {
    switch (node.type) {
      case 'IdSelector': add([1, 0, 0]); break;
      case 'ClassSelector':
      case 'AttributeSelector': add([0, 1, 0]); break;
      case 'TypeSelector': if (!/(^|\|)\*$/.test(node.name)) add([0, 0, 1]); break;
      case 'PseudoElementSelector': add([0, 0, 1]); break;
      case 'PseudoClassSelector': {
        const name = node.name.toLowerCase();
        const argument = node.children ? node.children.first : null;
        if (LEGACY_PSEUDO_ELEMENTS.has(name)) add([0, 0, 1]);
        else if (name === 'where') break;
        else if (['is', 'matches', 'not', 'has', '-webkit-any'].includes(name)) add(mostSpecific(argument));
        else {
          add([0, 1, 0]);
          if (argument && argument.type === 'Nth' && argument.selector) add(mostSpecific(argument.selector));
        }
        break;
      }
      default: break;
    }
  });
  return total;
}

// One number that orders specificities as the engine does.
export function packSpecificity([ids, classes, types]) {
  return Math.min(ids, 999) * 1e6 + Math.min(classes, 999) * 1e3 + Math.min(types, 999);
}

// Something every element matched by the selector has, taken from its rightmost
// compound: a class ({kind: 'class', name}) or else a tag name ({kind: 'tag', name}),
// as written; null when the compound names neither plainly (ids, attributes, the
// universal selector, escapes, namespaces). It narrows the candidates only; the page's
// selector engine still decides each match.
export function selectorKey(selector) {
  const nodes = selector.children.toArray();
  let start = 0;
  nodes.forEach((node, i) => {
    if (node.type === 'Combinator') start = i + 1;
  });
  let tag = null;
  for (const node of nodes.slice(start)) {
    const name = typeof node.name === 'string' ? node.name : '';
    if (name === '' || name.includes('\\') || name.includes('|')) continue;
    if (node.type === 'ClassSelector') return { kind: 'class', name };
    if (node.type === 'TypeSelector' && name !== '*' && tag === null) tag = { kind: 'tag', name };
  }
  return tag;
}

// The order in which declarations that reach one element (or pseudo-element) are
// written, so that writing each over the last gives what the style engine shows:
// rules by specificity, then by their order in the combined list; the element's own
// inline style over every normal declaration of the sheets; important declarations
// over normal ones, the element's own important ones over all. `entries` hold
// {specificity, order, declarations}; `own` the element's own [property, value,
// important] triples. Returns the triples in writing order.
export function cascadeOrder(entries, own = []) {
  const sorted = [...entries].sort((a, b) => a.specificity - b.specificity || a.order - b.order);
  const written = [];
  const take = (declarations, important) => {
    for (const declaration of declarations) if (declaration[2] === important) written.push(declaration);
  };
  for (const entry of sorted) take(entry.declarations, false);
  take(own, false);
  for (const entry of sorted) take(entry.declarations, true);
  take(own, true);
  return written;
}
