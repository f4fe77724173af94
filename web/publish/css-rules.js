// Style sheets as the publishing converters read them: parsed with css-tree into one
// combined list of style rules, in sheet order. Works on text and css-tree trees only
// (the css-tree library is the page-level `csstree`), so it runs the same in node.

// Selectors parsed, values kept as raw text: the converters copy values, never read them.
const PUBLISH_PARSE_OPTIONS = {
  context: 'stylesheet',
  positions: false,
  parseAtrulePrelude: false,
  parseCustomProperty: false,
  parseValue: false,
};

function parseStyleSheet(text) {
  return csstree.parse(text || '', PUBLISH_PARSE_OPTIONS);
}

// One tree holding the top-level items of every sheet, first sheet first.
function combineStyleSheets(texts) {
  const combined = parseStyleSheet('');
  for (const text of texts) {
    const sheet = parseStyleSheet(text);
    sheet.children.forEach((item) => combined.children.appendData(item));
  }
  return combined;
}

// Puts every declaration of the rule's block into the map, in order. A property that is
// already in the map takes the new value and keeps its place (a Map does exactly this).
function extractDeclarations(rule, map) {
  rule.block.children.forEach((node) => {
    if (node.type === 'Declaration') map.set(node.property, csstree.generate(node.value));
  });
}

// Every style rule of the tree in sheet order, also those inside at-rules (whose
// conditions the converters ignore). For each: its declarations as [property, value]
// pairs, the generated text of its whole selector list, and its selectors when the
// list parsed as selectors (null otherwise).
function collectStyleRules(tree) {
  const rules = [];
  csstree.walk(tree, {
    visit: 'Rule',
    enter(rule) {
      const pairs = [];
      rule.block.children.forEach((node) => {
        if (node.type === 'Declaration') pairs.push([node.property, csstree.generate(node.value)]);
      });
      const parsed = rule.prelude.type === 'SelectorList';
      rules.push({
        node: rule,
        declarations: pairs,
        listText: csstree.generate(rule.prelude),
        selectors: parsed
          ? rule.prelude.children.toArray().map((selector) => ({
              text: csstree.generate(selector),
              key: selectorKey(selector),
            }))
          : null,
      });
    },
  });
  return rules;
}

// Something every element matched by the selector has, taken from its rightmost
// compound: a class ({kind: 'class', name}) or else a tag name ({kind: 'tag', name}),
// as written; null when the compound names neither plainly (ids, attributes, the
// universal selector, escapes, namespaces). It narrows the candidates only; the page's
// selector engine still decides each match.
function selectorKey(selector) {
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

// The declarations that rules for `<tag>::after` and `<tag>::before` give one element,
// looked for as plain text in the rule's selector list. A rule naming both goes to the
// after-map only.
function pseudoElementDeclarations(rules, tag) {
  const after = new Map();
  const before = new Map();
  const afterText = tag + '::after';
  const beforeText = tag + '::before';
  for (const rule of rules) {
    if (rule.listText.includes(afterText)) extractDeclarations(rule.node, after);
    else if (rule.listText.includes(beforeText)) extractDeclarations(rule.node, before);
  }
  return { after, before };
}
