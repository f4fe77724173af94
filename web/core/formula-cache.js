// Typeset formulas kept between renders: a formula met again with the same TeX, the
// same kind (display or inline) and the same place in the article's structure gets a
// copy of the typesetter's earlier output instead of being compiled and typeset again. The copy is
// taken before the menu is attached and before the output is wrapped, so the reused
// formula goes through the same last steps as a new one.
//
// It works as three render actions of the typesetter (see core/mathjax-config.js): compiling
// is deferred until the metrics are known (20), reuse or compile (101, after metrics at
// 100), and keeping new output (160, after the assistive MathML at 153, before the menu
// at 170).
//
// The output depends on the font around the formula (its size, and the ratio of its
// x-height to its size, which sets the container's font-size). Measuring that is what
// the typesetter's metrics step does, and it forces a layout of the whole article; the
// key instead names what decides the font: the chain of elements (tag and class) from
// the formula up to the article, under the style sheets in force. Any change of a style
// layer drops everything kept (forgetAll).

// TeX that changes the typesetter's state for other formulas (definitions, labels and
// references) is never reused; when the set of such formulas in the article changes,
// everything kept so far is dropped, as it may have been typeset under other definitions.
export const globalTexEffect = /\\(?:def|gdef|edef|xdef|let|newcommand|renewcommand|providecommand|DeclareMathOperator|newenvironment|renewenvironment|require|label|ref|eqref|newcolumntype|setOptions|tag)(?![a-zA-Z])/;

// Tag and class of each element from a formula's text up to the article (or the body).
export function placeOf(node) {
  let place = '';
  for (let element = node && node.parentNode; element && element.nodeType === 1; element = element.parentNode) {
    place += `${element.localName}.${element.getAttribute('class') || ''}>`;
    if (element.id === 'tavrin' || element === document.body) break;
  }
  return place;
}

// State given to a reused formula: typeset, past the assistive MathML, before the menu.
export const REUSED_FORMULA_STATE = 160;

export const formulaCache = {
  // Off, every formula is compiled and typeset afresh (for comparisons).
  enabled: true,
  entries: new Map(),
  generation: 0,
  globalSources: '',
  keys: new WeakMap(),
  reused: new WeakSet(),

  keyOf(math) {
    if (!this.enabled || globalTexEffect.test(math.math)) return null;
    return `${math.display ? 'D' : 'I'}\u0000${placeOf(math.start.node)}\u0000${math.math}`;
  },

  // After a change of the style sheets, kept output may no longer match.
  forgetAll() {
    this.entries.clear();
  },

  // Formulas not yet compiled: a copy of kept output, or compiled now.
  reuseOrCompile(doc) {
    const STATE = MathJax._.core.MathItem.STATE;
    this.generation += 1;
    const sources = [];
    for (const math of doc.math) if (globalTexEffect.test(math.math)) sources.push(math.math);
    const globalSources = sources.join('\u0000');
    if (globalSources !== this.globalSources) {
      this.entries.clear();
      this.globalSources = globalSources;
    }
    const compiled = [];
    for (const math of doc.math) {
      if (math.root || math.state() >= STATE.TYPESET) continue;
      const key = this.keyOf(math);
      const kept = key && this.entries.get(key);
      if (kept) {
        kept.generation = this.generation;
        math.typesetRoot = doc.adaptor.clone(kept.node);
        math.state(REUSED_FORMULA_STATE);
        this.reused.add(math);
        continue;
      }
      if (key) this.keys.set(math, key);
      const state = math.state();
      math.state(STATE.FINDMATH);
      doc.compileMath(math);
      compiled.push({ math, state });
    }
    // Formulas whose references resolved only after later ones were compiled.
    for (const { math } of compiled) {
      const data = math.inputData.recompile;
      if (data === undefined) continue;
      math.state(data.state);
      math.inputData.recompile = data;
      doc.compileMath(math);
    }
    for (const { math, state } of compiled) math.state(Math.max(state, STATE.COMPILED));
    if (this.generation % 16 === 0) this.evictUnused();
  },

  // Output of formulas typeset in this pass, kept for the next renders.
  keepNew(doc) {
    for (const math of doc.math) {
      const key = this.keys.get(math);
      if (!key || this.reused.has(math) || !math.typesetRoot) continue;
      this.keys.delete(math);
      if (!this.entries.has(key)) {
        this.entries.set(key, { node: doc.adaptor.clone(math.typesetRoot), generation: this.generation });
      }
    }
  },

  evictUnused() {
    const oldest = this.generation - 16;
    for (const [key, entry] of this.entries) if (entry.generation < oldest) this.entries.delete(key);
  },
};
