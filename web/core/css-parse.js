// How every style-sheet rewriter parses CSS with css-tree (the page-level or worker-level
// `csstree`): selectors as trees; values, custom properties and at-rule preludes as raw
// text, which the rewriters copy and never read; no positions.

export const cssParseOptions = Object.freeze({
  context: 'stylesheet',
  positions: false,
  parseAtrulePrelude: false,
  parseCustomProperty: false,
  parseValue: false,
});

export function parseSheetTree(text) {
  return csstree.parse(text, cssParseOptions);
}
