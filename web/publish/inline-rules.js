// Writing the rules of the combined sheets into the inline styles of a detached copy of
// the article, so that the copy shows what the preview shows: for each element, the
// declarations that reach it are written in cascade order (cascadeOrder, css-rules.js:
// importance, specificity, then list order, the element's own inline style over the
// sheets' normal declarations). Also finds which elements get a ::before or ::after,
// by the whole selector of each pseudo-element rule. Reads no page state.

import { holdsScriptAddress } from './no-script.js';
import { cascadeOrder } from './css-rules.js';

export const SELECTOR_CHECK_SCOPE = document.createDocumentFragment();
export const STYLE_ATTRIBUTE_SELECTOR = /\[\s*(?:[\w*-]*\|)?style\b/i;
export const HTML_NAMESPACE = 'http://www.w3.org/1999/xhtml';
// Elements written between two yields of inlineRuleSteps.
export const ELEMENTS_PER_SLICE = 500;

// Elements that never show a ::before or ::after.
export const NO_PSEUDO_ELEMENTS = new Set([
  'img', 'br', 'wbr', 'input', 'textarea', 'select', 'video', 'audio', 'canvas', 'iframe', 'embed', 'object',
]);

// A placeholder attribute name that no article can contain: it is new for every call.
export function uniqueAttributeName() {
  const bytes = crypto.getRandomValues(new Uint8Array(8));
  return 'data-style-' + [...bytes].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

// Writes [property, value, important] triples into an element's inline style, each over
// the last. Values the style engine rejects are dropped by it, as the engine drops them
// from a sheet; custom properties and values holding a script address are not carried.
export function applyDeclarations(element, declarations) {
  for (const [property, value, important] of declarations) {
    if (property.startsWith('--') || holdsScriptAddress(value)) continue;
    element.style.setProperty(property, value, important ? 'important' : '');
  }
}

// The element's own inline style as triples, longhand by longhand.
export function ownDeclarations(element) {
  if (!element.hasAttribute('style')) return [];
  const style = element.style;
  const own = [];
  for (let i = 0; i < style.length; i++) {
    const property = style[i];
    own.push([property, style.getPropertyValue(property), style.getPropertyPriority(property) === 'important']);
  }
  return own;
}

// Writes the declarations that reach the element, its own inline style included.
export function applyCascade(element, entries) {
  const own = ownDeclarations(element);
  if (own.length > 0) element.removeAttribute('style');
  applyDeclarations(element, cascadeOrder(entries, own));
}

// The elements of the copy outside formulas, in document order (a formula's container
// included, its inner parts not).
export function elementsOutsideFormulas(root) {
  const found = [];
  const visit = (parent) => {
    for (let child = parent.firstElementChild; child; child = child.nextElementSibling) {
      found.push(child);
      if (child.localName !== 'mjx-container') visit(child);
    }
  };
  visit(root);
  return found;
}

// A key as selector text, as written (type selectors match SVG parts case-sensitively).
export function selectorKeyText(key) {
  return key.kind === 'class' ? '.' + key.name : key.name;
}

// The index entry for a key: elements outside formulas are HTML elements, whose tag
// names selectors match in any case.
export function indexKeyText(key) {
  return key.kind === 'class' ? '.' + key.name : key.name.toLowerCase();
}

// The keys (as selector text) that some inner part of a formula has, found with one query.
export function keysInsideFormulas(root, keys) {
  const present = new Set();
  if (keys.size === 0) return present;
  const query = [...keys].map((key) => 'mjx-container ' + key).join(',');
  for (const part of root.querySelectorAll(query)) {
    for (const key of keys) if (part.matches(key)) present.add(key);
  }
  return present;
}

// The straightforward matcher: one query per selector over the whole copy.
export function queryMatcher(root) {
  return (text) => root.querySelectorAll(text);
}

// A faster matcher for long articles, where every query walks the whole copy, most of
// which is the inner parts of formulas. Elements outside formulas are indexed once by tag
// and class; a selector whose rightmost compound names a tag or class that no formula
// part has is tried only on the indexed elements with it; any other is queried as usual.
// Quirks mode and SVG written into the article (whose tag names match by case) take the
// plain queries. Returns null then.
export function indexedMatcher(root, selectors) {
  if (root.ownerDocument.compatMode !== 'CSS1Compat') return null;
  const indexed = new Map();
  const addToIndex = (key, element) => {
    const list = indexed.get(key);
    if (list) list.push(element);
    else indexed.set(key, [element]);
  };
  for (const element of elementsOutsideFormulas(root)) {
    if (element.namespaceURI !== HTML_NAMESPACE) return null;
    addToIndex(element.localName, element);
    for (const name of element.classList) addToIndex('.' + name, element);
  }
  const keys = new Set(selectors.filter((s) => s.key).map((s) => selectorKeyText(s.key)));
  const inFormulas = keysInsideFormulas(root, keys);
  return (text, key) => {
    if (!key || inFormulas.has(selectorKeyText(key))) return root.querySelectorAll(text);
    return (indexed.get(indexKeyText(key)) || []).filter((element) => element.matches(text));
  };
}

export function isInsideFormula(element) {
  return element.closest('mjx-container') !== null;
}

export function canHavePseudoElements(element) {
  return element.namespaceURI === HTML_NAMESPACE && !NO_PSEUDO_ELEMENTS.has(element.localName) &&
    element.localName !== 'mjx-container' && !isInsideFormula(element);
}

// Which rules reach which element, and which pseudo-element rules reach which element,
// each as entries {id, specificity, order, declarations} in list order. The root counts
// as an element when a selector matches it (as "#tavrin" does); it is never matched as a
// descendant of itself. Rejected selectors throw, as a query would. A generator that
// yields after each selector (preflight/steps.js runs it).
export function* matchRuleSteps(root, rules, plain) {
  const selectors = rules.flatMap((rule) => rule.selectors || []);
  for (const selector of selectors) SELECTOR_CHECK_SCOPE.querySelector(selector.text);
  const usesStyleAttribute = selectors.some((s) => STYLE_ATTRIBUTE_SELECTOR.test(s.text));
  const match = (!plain && !usesStyleAttribute && indexedMatcher(root, selectors)) || queryMatcher(root);

  const matched = new Map();
  const pseudo = new Map();
  const record = (map, element, entry) => {
    const list = map.get(element);
    if (list) list.push(entry);
    else map.set(element, [entry]);
  };
  let order = 0;
  for (const rule of rules) {
    if (!rule.selectors || rule.declarations.length === 0) continue;
    for (const selector of rule.selectors) {
      const entry = { id: order, order, specificity: selector.specificity, declarations: rule.declarations };
      order += 1;
      if (selector.pseudo === 'before' || selector.pseudo === 'after') {
        const key = selector.key;
        const hosts = [...match(selector.hostText, key)];
        if (root.matches(selector.hostText)) hosts.push(root);
        for (const host of hosts) {
          if (!canHavePseudoElements(host)) continue;
          let sides = pseudo.get(host);
          if (!sides) pseudo.set(host, (sides = { before: [], after: [] }));
          sides[selector.pseudo].push(entry);
        }
        yield;
        continue;
      }
      if (selector.pseudo) continue;
      if (root.matches(selector.text)) record(matched, root, entry);
      for (const element of match(selector.text, selector.key)) record(matched, element, entry);
      yield;
    }
  }
  return { matched, pseudo };
}

// Inlines the rules into the copy. Returns the function that finishes the copy's
// serialised text, and the pseudo-element entries by element for insertPseudoElements.
// Ordinary elements that receive the same rules end with the same style text, so in the
// fast form it is made once on a scratch element; they get a placeholder attribute that
// the returned function turns into that text in the serialised copy (where the style
// attribute would stand). Elements with a style of their own, formula wrappers (whose
// style is merged later) and formula parts take their declarations directly.
// A generator that yields between slices of its work, so that the pre-flight check can
// let keys in while it converts a very long article (preflight/steps.js runs it).
export function* inlineRuleSteps(root, rules, plain) {
  const { matched, pseudo } = yield* matchRuleSteps(root, rules, plain);
  let written = 0;
  if (plain) {
    for (const [element, entries] of matched) {
      applyCascade(element, entries);
      if (++written % ELEMENTS_PER_SLICE === 0) yield;
    }
    return { finish: (html) => html, pseudo };
  }
  const placeholderName = uniqueAttributeName();
  const attributeTexts = [];
  const textIndex = new Map();
  const ordinary = new Set(elementsOutsideFormulas(root));
  for (const container of root.getElementsByTagName('mjx-container')) {
    ordinary.delete(container);
    ordinary.delete(container.parentNode);
  }
  for (const [element, entries] of matched) {
    if (++written % ELEMENTS_PER_SLICE === 0) yield;
    const shareable = ordinary.has(element) && !element.hasAttribute('style') &&
      element.namespaceURI === HTML_NAMESPACE;
    if (!shareable) {
      applyCascade(element, entries);
      continue;
    }
    const signature = entries.map((entry) => entry.id).join(',');
    if (!textIndex.has(signature)) {
      const scratch = root.ownerDocument.createElement('i');
      applyDeclarations(scratch, cascadeOrder(entries));
      const serialised = scratch.outerHTML;
      textIndex.set(signature, scratch.hasAttribute('style')
        ? attributeTexts.push(serialised.slice('<i '.length, -'></i>'.length)) - 1
        : -1);
    }
    const index = textIndex.get(signature);
    if (index >= 0) element.setAttribute(placeholderName, String(index));
  }
  const placeholder = new RegExp(` ${placeholderName}="(\\d+)"`, 'g');
  return { finish: (html) => html.replace(placeholder, (_, index) => ' ' + attributeTexts[Number(index)]), pseudo };
}
