// The steps that turn a copy of the article into what WeChat's editor keeps: styles
// inline, formulas as inline SVG, code with explicit breaks, pseudo-elements as real
// elements. Each works on a detached copy and on rule lists from css-rules.js; none
// reads page state.

const SELECTOR_CHECK_SCOPE = document.createDocumentFragment();
const STYLE_ATTRIBUTE_SELECTOR = /\[\s*(?:[\w*-]*\|)?style\b/i;
const HTML_NAMESPACE = 'http://www.w3.org/1999/xhtml';

// A placeholder attribute name that no article can contain: it is new for every call.
function uniqueAttributeName() {
  const bytes = crypto.getRandomValues(new Uint8Array(8));
  return 'data-style-' + [...bytes].map((byte) => byte.toString(16).padStart(2, '0')).join('');
}

// Writes declarations into an element's inline style. Values the style engine rejects
// are dropped by it; custom properties and "!important" are not carried.
function applyDeclarations(element, declarations) {
  for (const [property, value] of declarations) {
    if (property.startsWith('--')) continue;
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

function selectorKeyText(key) {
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
      const key = selector.key && selectorKeyText(selector.key);
      if (key === null || inFormulas.has(key)) {
        for (const element of root.querySelectorAll(selector.text)) record(element, entry);
        continue;
      }
      for (const element of indexed.get(key) || []) {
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

// Formulas become their SVG alone, sized by inline style; display formulas are centred.
function convertFormulasToInlineSvg(root) {
  for (const container of root.querySelectorAll('mjx-container')) {
    const wrapper = container.parentNode;
    const svg = [...container.children].find((child) => child.localName === 'svg');
    container.remove();
    if (!svg || !wrapper) continue;
    for (const dimension of ['width', 'height']) {
      const value = svg.getAttribute(dimension);
      if (value === null) continue;
      svg.style.setProperty(dimension, value);
      svg.removeAttribute(dimension);
    }
    wrapper.appendChild(svg);
    if (wrapper.classList.contains('block-equation')) {
      wrapper.setAttribute('style', 'text-align: center; margin-bottom: 1rem;');
    }
  }
}

// Each text node split at its line feeds, with a `br` for every line feed.
function lineFeedsToBreaks(element) {
  const walker = element.ownerDocument.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  const texts = [];
  while (walker.nextNode()) texts.push(walker.currentNode);
  for (const text of texts) {
    if (!text.data.includes('\n')) continue;
    const pieces = text.data.split('\n');
    const replacement = element.ownerDocument.createDocumentFragment();
    pieces.forEach((piece, i) => {
      if (i > 0) replacement.appendChild(element.ownerDocument.createElement('br'));
      if (piece) replacement.appendChild(element.ownerDocument.createTextNode(piece));
    });
    text.replaceWith(replacement);
  }
}

// WeChat's editor collapses white space: code keeps its lines through `br` elements and
// its indentation through no-break spaces in the text that lies directly in `code`.
// Text inside highlight spans keeps ordinary spaces.
function convertCodeBlocks(root) {
  for (const code of root.querySelectorAll('pre code')) {
    lineFeedsToBreaks(code);
    for (const node of [...code.childNodes]) {
      if (node.nodeType !== Node.TEXT_NODE) continue;
      const span = code.ownerDocument.createElement('span');
      span.textContent = node.data.replace(/ /g, '\u00a0');
      node.replaceWith(span);
    }
  }
}

const PSEUDO_ELEMENT_HOSTS = 'h1, h2, h3, h4, h5, h6, blockquote, pre';

// Puts each heading's, quote's and code block's ::before and ::after in as `section`
// elements. Which rules count depends only on the tag, so the plain form scans all
// rules and builds the elements for every host, while the fast form does both once
// per tag and inserts copies; the elements are the same.
function insertPseudoElements(root, rules, plain) {
  const byTag = new Map();
  const build = (tag) => {
    const maps = pseudoElementDeclarations(rules, tag);
    return {
      after: maps.after.size > 0 ? buildPseudoSpan(maps.after) : null,
      before: maps.before.size > 0 ? buildPseudoSpan(maps.before) : null,
    };
  };
  for (const element of root.querySelectorAll(PSEUDO_ELEMENT_HOSTS)) {
    const tag = element.tagName.toLowerCase();
    let made;
    if (plain) {
      made = build(tag);
    } else {
      if (!byTag.has(tag)) byTag.set(tag, build(tag));
      const shared = byTag.get(tag);
      made = {
        after: shared.after && shared.after.cloneNode(true),
        before: shared.before && shared.before.cloneNode(true),
      };
    }
    if (made.after) element.appendChild(made.after);
    if (made.before) element.insertBefore(made.before, element.firstChild);
  }
}

// Lines of arrays and frames in formulas get their look from the typesetter's own style
// sheet, which does not travel with the copy; this writes that look in.
function inlineFormulaRuleLook(html) {
  return html.replaceAll('class="mjx-solid"', 'fill="none" stroke-width="70"');
}

// The whole WeChat conversion of a detached copy of the article, given the combined
// rule list. Returns the function that finishes the copy's serialised text. `plain`
// selects the straightforward matching (kept as the reference that the fast form is
// checked against).
function convertForWechat(copy, rules, plain) {
  let finish = (html) => html;
  if (plain) inlineRulesByQuery(copy, rules);
  else finish = inlineRulesIndexed(copy, rules);
  convertFormulasToInlineSvg(copy);
  convertCodeBlocks(copy);
  insertPseudoElements(copy, rules, plain);
  return finish;
}
