// Theme preparation: pure functions from style sheet text to style sheet text.
// `modifyCodeblockCss` uses the css-tree library, found as the global `csstree`.

// A value is either text with one parenthesised group (itself holding at most one more
// level, and possibly semicolons, as a data address does), or any text up to a semicolon.
// The group's inner part is written "(?:[^()]|\([^()]*\))*", which matches exactly what
// "(?:[^()]*|\([^()]*\))*" would but without its exponential backtracking on values
// nested deeper.
const cssVariableDefinition = /--([a-zA-Z0-9\-]+):\s*([^;()]*\((?:[^()]|\([^()]*\))*\)[^;()]*|[^;]+);/g;
const cssVariableReference = /var\(--([a-zA-Z0-9\-]+)\)/g;

// Replaces each reference in `text` whose name has a non-empty value in `values`
// by `resolve(value)`; inserted text is not scanned again.
function replaceVariableReferences(text, values, resolve) {
  return text.replace(cssVariableReference, (reference, name) => {
    const value = values.get(name);
    return value ? resolve(value) : reference;
  });
}

// Resolves one value. `seen` spans the whole resolution of one definition, so a value
// met twice is put in as it is: resolution ends also for self- and mutual references.
function resolveVariableValue(value, values, seen) {
  if (seen.has(value)) return value;
  seen.add(value);
  return replaceVariableReferences(value, values, (inner) => resolveVariableValue(inner, values, seen));
}

// Every resolvable var(--name) replaced by its value, and the :root blocks dropped, so the
// sheet also works where definitions cannot reach (inline styles).
function replaceCSSVariables(css) {
  const values = new Map();
  for (const match of css.matchAll(cssVariableDefinition)) {
    values.set(match[1], match[2].trim().replace(/\n/g, ''));
  }
  for (const [name, value] of values) {
    values.set(name, resolveVariableValue(value, values, new Set()));
  }
  const replaced = replaceVariableReferences(css, values, (value) => value);
  return replaced.replace(/:root\s*\{[^}]*\}/g, '');
}

function firstSelectorText(rule) {
  if (!rule.prelude || rule.prelude.type !== 'SelectorList') return null;
  const first = rule.prelude.children.first;
  return first ? csstree.generate(first) : null;
}

function lastDeclaration(block, property) {
  let found = null;
  block.children.forEach((node) => {
    if (node.type === 'Declaration' && node.property === property) found = node;
  });
  return found;
}

function rawDeclaration(property, value) {
  return { type: 'Declaration', important: false, property, value: { type: 'Raw', value } };
}

// The user's code font family goes in front of the theme's families.
function adjustCodeFontFamily(block, fontFamily) {
  const declaration = lastDeclaration(block, 'font-family');
  if (declaration) {
    const oldValue = csstree.generate(declaration.value);
    declaration.value = { type: 'Raw', value: `${fontFamily}, ${oldValue}` };
  } else {
    block.children.prepend(block.children.createItem(rawDeclaration('font-family', JSON.stringify(fontFamily))));
  }
}

// The user's code font size replaces the theme's.
function adjustCodeFontSize(block, fontSize) {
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
function modifyCodeblockCss(css, fontSize, fontFamily) {
  const ast = csstree.parse(css, {
    context: 'stylesheet',
    positions: false,
    parseAtrulePrelude: false,
    parseCustomProperty: false,
    parseValue: false,
  });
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
