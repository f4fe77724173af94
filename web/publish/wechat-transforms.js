// The steps that turn a copy of the article into what WeChat's editor keeps: styles
// inline (inline-rules.js), formulas as inline SVG, code with explicit breaks,
// pseudo-elements as real elements. Each works on a detached copy and on rule lists
// from css-rules.js; none reads page state.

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
