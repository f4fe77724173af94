// Writing the rules of the combined sheets into the inline styles of a detached copy of
// the article, in list order: the last rule that sets a property on an element decides
// it, whatever the selectors' specificity. Reads no page state.

const SELECTOR_CHECK_SCOPE = document.createDocumentFragment();
const STYLE_ATTRIBUTE_SELECTOR = /\[\s*(?:[\w*-]*\|)?style\b/i;
const HTML_NAMESPACE = 'http://www.w3.org/1999/xhtml';

// A placeholder attribute name that no article can contain: it is new for every call.
function uniqueAttributeName() {
  const bytes = crypto.getRandomValues(new Uint8Array(8));
  return 'data-style-' + [...bytes].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

// Writes declarations into an element's inline style. Values the style engine rejects
// are dropped by it; custom properties, values holding a script address and
// "!important" are not carried.
function applyDeclarations(element, declarations) {
  for (const [property, value] of declarations) {
    if (property.startsWith('--') || holdsScriptAddress(value)) continue;
    element.style.setProperty(property, value);
  }
}

// The plain form: one query per selector, rules in list order. The last rule in list
// order that sets a property on an element decides it, whatever the specificity.
function inlineRulesByQuery(root, rules) {
  for (const rule of rules) {
    if (!rule.selectors) continue;
    for (const selector of rule.selectors) {
      if (selector.text === '#tavrin') {
        applyDeclarations(root, rule.declarations);
        continue;
      }
      for (const element of root.querySelectorAll(selector.text)) {
        applyDeclarations(element, rule.declarations);
      }
    }
  }
}

// The elements of the copy outside formulas, in document order (a formula's container
// included, its inner parts not).
function elementsOutsideFormulas(root) {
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
function selectorKeyText(key) {
  return key.kind === 'class' ? '.' + key.name : key.name;
}

// The index entry for a key: elements outside formulas are HTML elements, whose tag
// names selectors match in any case.
function indexKeyText(key) {
  return key.kind === 'class' ? '.' + key.name : key.name.toLowerCase();
}

// The keys (as selector text) that some inner part of a formula has, found with one query.
function keysInsideFormulas(root, keys) {
  const present = new Set();
  if (keys.size === 0) return present;
  const query = [...keys].map((key) => 'mjx-container ' + key).join(',');
  for (const part of root.querySelectorAll(query)) {
    for (const key of keys) if (part.matches(key)) present.add(key);
  }
  return present;
}

// Same result as inlineRulesByQuery, faster on long articles, where two things cost time:
// every query walks the whole copy, most of which is the inner parts of formulas, and
// every element's style is written declaration by declaration.
// - Elements outside formulas are indexed once by tag and class. A selector whose
//   rightmost compound names a tag or class that no formula part has is tried only on
//   the indexed elements with it; any other selector is queried as usual.
// - Each element's matches are collected in list order. Ordinary elements that receive
//   the same sequence of rules end with the same style text, so it is made once on a
//   scratch element; they get a placeholder attribute that the returned function turns
//   into that text in the serialised copy (where the style attribute would stand).
// Writing styles cannot change what a selector matches unless it looks at the style
// attribute; such lists, quirks mode and SVG written into the article take the plain form.
function inlineRulesIndexed(root, rules) {
  const plain = () => {
    inlineRulesByQuery(root, rules);
    return (html) => html;
  };
  if (root.ownerDocument.compatMode !== 'CSS1Compat' ||
      rules.some((rule) => rule.selectors && rule.selectors.some((s) => STYLE_ATTRIBUTE_SELECTOR.test(s.text)))) {
    return plain();
  }
  const outside = elementsOutsideFormulas(root);
  const indexed = new Map();
  const addToIndex = (key, element) => {
    const list = indexed.get(key);
    if (list) list.push(element);
    else indexed.set(key, [element]);
  };
  for (const element of outside) {
    if (element.namespaceURI !== HTML_NAMESPACE) return plain();
    addToIndex(element.localName, element);
    for (const name of element.classList) addToIndex('.' + name, element);
  }
  const selectorKeys = new Set();
  for (const rule of rules) {
    for (const selector of rule.selectors || []) if (selector.key) selectorKeys.add(selectorKeyText(selector.key));
  }
  // Rejected selectors fail here, as the query would.
  for (const rule of rules) for (const selector of rule.selectors || []) SELECTOR_CHECK_SCOPE.querySelector(selector.text);
  const inFormulas = keysInsideFormulas(root, selectorKeys);

  const matched = new Map();
  const record = (element, entry) => {
    const list = matched.get(element);
    if (list) list.push(entry);
    else matched.set(element, [entry]);
  };
  let order = 0;
  for (const rule of rules) {
    if (!rule.selectors) continue;
    for (const selector of rule.selectors) {
      const entry = { id: order++, declarations: rule.declarations };
      if (selector.text === '#tavrin') {
        record(root, entry);
        continue;
      }
      if (rule.declarations.length === 0) continue;
      if (selector.key === null || inFormulas.has(selectorKeyText(selector.key))) {
        for (const element of root.querySelectorAll(selector.text)) record(element, entry);
        continue;
      }
      for (const element of indexed.get(indexKeyText(selector.key)) || []) {
        if (element.matches(selector.text)) record(element, entry);
      }
    }
  }

  // Style attribute texts as the serialiser writes them, by rule sequence.
  const placeholderName = uniqueAttributeName();
  const attributeTexts = [];
  const textIndex = new Map();
  // Formula wrappers get their style replaced later; formula parts and elements that
  // already have a style take their declarations directly.
  const ordinary = new Set(outside);
  for (const container of root.getElementsByTagName('mjx-container')) {
    ordinary.delete(container);
    ordinary.delete(container.parentNode);
  }
  for (const [element, entries] of matched) {
    const shareable = ordinary.has(element) && !element.hasAttribute('style');
    if (!shareable) {
      for (const entry of entries) applyDeclarations(element, entry.declarations);
      continue;
    }
    const signature = entries.map((entry) => entry.id).join(',');
    if (!textIndex.has(signature)) {
      const scratch = root.ownerDocument.createElement('i');
      for (const entry of entries) applyDeclarations(scratch, entry.declarations);
      const serialised = scratch.outerHTML;
      textIndex.set(signature, scratch.hasAttribute('style')
        ? attributeTexts.push(serialised.slice('<i '.length, -'></i>'.length)) - 1
        : -1);
    }
    const index = textIndex.get(signature);
    if (index >= 0) element.setAttribute(placeholderName, String(index));
  }
  const placeholder = new RegExp(` ${placeholderName}="(\\d+)"`, 'g');
  return (html) => html.replace(placeholder, (_, index) => ' ' + attributeTexts[Number(index)]);
}
