// A quicker search for formulas in the article, with the same result as the
// typesetter's own.
//
// The typesetter walks every node of the article, gathering the text between element
// boundaries into strings, and looks for delimiters in each string. Every delimiter it
// knows (dollar signs, "\(", "\[", "\begin", "\ref", an escaped dollar) holds a "$" or
// a "\", and text never runs across an element boundary. So an element whose text holds
// neither character yields no formula, and skipping it whole (still closing the string
// at its start, as the walk would) changes no formula found, only the time spent.

export const quickFormulaSearch = {
  // Off, the typesetter walks every node (for comparisons).
  enabled: true,
};

export function mayHoldFormula(text) {
  return text.includes('$') || text.includes('\\');
}

export function installQuickFormulaSearch(mathDocument) {
  const domStrings = mathDocument && mathDocument.domStrings;
  if (!domStrings || domStrings.quickSearch) return;
  const handleContainer = domStrings.handleContainer;
  domStrings.handleContainer = function quickHandleContainer(node, ignore) {
    if (quickFormulaSearch.enabled && node.nodeType === 1 && !mayHoldFormula(node.textContent)) {
      this.pushString();
      return [this.adaptor.next(node), ignore];
    }
    return handleContainer.call(this, node, ignore);
  };
  domStrings.quickSearch = true;
}
