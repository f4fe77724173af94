// The steps that turn a copy of the article into what WeChat's editor keeps: styles
// inline (inline-rules.js), formulas as inline SVG, code with explicit breaks,
// pseudo-elements as real elements. Each works on a detached copy and on rule lists
// from css-rules.js; none reads page state.

import { buildPseudoSpan, pseudoDeclarationMap, pseudoElementShown } from './pseudo-element.js';
import { runStepsPaused } from '../preflight/steps.js';
import { inlineRuleSteps } from './inline-rules.js';
import { flattenFormulas } from './formulas.js';
import { lineFeedsToBreaks } from './line-breaks.js';

// WeChat's editor collapses white space: code keeps its lines through `br` elements and
// its indentation through no-break spaces in the text that lies directly in `code`.
// Text inside highlight spans keeps ordinary spaces.
export function convertCodeBlocks(root) {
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

// Puts in each ::before and ::after that the rules give an element (matched by their
// whole selectors, matchRules in inline-rules.js) as a `section`: first or last child. Elements whose
// pseudo-elements come from the same rules get copies of one element, unless its text
// is taken from the element's attributes.
export function insertPseudoElements(pseudo, plain) {
  const made = new Map();
  const build = (entries, host) => {
    const map = pseudoDeclarationMap(entries);
    return pseudoElementShown(map, host) ? buildPseudoSpan(map, host) : null;
  };
  const standIn = (side, entries, host) => {
    if (entries.length === 0) return null;
    const signature = side + entries.map((entry) => entry.id).join(',');
    if (plain || entries.some((entry) => entry.declarations.some(([, value]) => value.includes('attr(')))) {
      return build(entries, host);
    }
    if (!made.has(signature)) made.set(signature, build(entries, host));
    const shared = made.get(signature);
    return shared && shared.cloneNode(true);
  };
  for (const [host, sides] of pseudo) {
    const after = standIn('after', sides.after, host);
    const before = standIn('before', sides.before, host);
    if (after) host.appendChild(after);
    if (before) host.insertBefore(before, host.firstChild);
  }
}

// Lines of arrays and frames in formulas get their look from the typesetter's own style
// sheet, which does not travel with the copy; this writes that look in.
export function inlineFormulaRuleLook(html) {
  return html.replaceAll('class="mjx-solid"', 'fill="none" stroke-width="70"');
}

// The whole WeChat conversion of a detached copy of the article, given the combined
// rule list. Completes with the function that finishes the copy's serialised text.
// `plain` selects the straightforward matching and writing (kept as the reference that
// the fast form is checked against). `pause` is awaited between the steps, and between
// slices of the writing of the rules.
export async function convertForWechat(copy, rules, plain, pause = () => undefined) {
  const { finish, pseudo } = await runStepsPaused(inlineRuleSteps(copy, rules, plain), pause);
  await pause();
  flattenFormulas(copy);
  convertCodeBlocks(copy);
  await pause();
  insertPseudoElements(pseudo, plain);
  return finish;
}
