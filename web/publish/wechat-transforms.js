// The steps that turn a copy of the article into what WeChat's editor keeps: styles
// inline, formulas as inline SVG, code with explicit breaks, pseudo-elements as real
// elements. Each works on a detached copy and on rule lists from css-rules.js; none
// reads page state.

const SELECTOR_CHECK_SCOPE = document.createDocumentFragment();
const STYLE_ATTRIBUTE_SELECTOR = /\[\s*(?:[\w*-]*\|)?style\b/i;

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

// Same result as inlineRulesByQuery, faster on long articles, where most elements are
// the inner parts of formulas: a selector whose rightmost compound names a class or a
// tag is tried only on the elements with that class or tag (the engine's own indexed
// lists), the others are queried as usual. Rules are still applied in list order, so
// every element receives its declarations in the same order. Writing styles cannot
// change which element a selector matches unless a selector looks at the style
// attribute; such lists take the plain form.
function inlineRulesIndexed(root, rules) {
  if (rules.some((rule) => rule.selectors && rule.selectors.some((s) => STYLE_ATTRIBUTE_SELECTOR.test(s.text)))) {
    return inlineRulesByQuery(root, rules);
  }
  for (const rule of rules) {
    if (!rule.selectors) continue;
    for (const selector of rule.selectors) {
      if (selector.text === '#tavrin') {
        applyDeclarations(root, rule.declarations);
        continue;
      }
      // Rejected selectors fail here, as the query would.
      SELECTOR_CHECK_SCOPE.querySelector(selector.text);
      if (rule.declarations.length === 0) continue;
      const key = selector.key;
      if (key === null) {
        for (const element of root.querySelectorAll(selector.text)) applyDeclarations(element, rule.declarations);
        continue;
      }
      const candidates = key.kind === 'class'
        ? root.getElementsByClassName(key.name)
        : root.getElementsByTagName(key.name);
      for (const element of candidates) {
        if (element.matches(selector.text)) applyDeclarations(element, rule.declarations);
      }
    }
  }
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
  return html.split('class="mjx-solid"').join('fill="none" stroke-width="70"');
}

// The whole WeChat conversion of a detached copy of the article, given the combined
// rule list. `plain` selects the straightforward matching (kept as the reference that
// the fast form is checked against).
function convertForWechat(copy, rules, plain) {
  if (plain) inlineRulesByQuery(copy, rules);
  else inlineRulesIndexed(copy, rules);
  convertFormulasToInlineSvg(copy);
  convertCodeBlocks(copy);
  insertPseudoElements(copy, rules, plain);
}
