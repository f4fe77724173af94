// Keeps the editor's syntax highlighting quick on pathological lines.
//
// A mode asks whether a token starts at the current position with stream.match(regex).
// The library searches the whole rest of the line for the regex and then discards any
// match that does not start at the position, and the Markdown mode's link and image
// patterns may scan to the end of the line from every starting point: on a line of
// 20,000 "![" this is cubic and froze the editor for minutes.
// Here a regex is tried only at the position (the same result: a match found further on
// was discarded anyway), and on a very long line it sees at most LOOKAHEAD characters,
// so each token costs at most that much.

export function boundHighlighting(CodeMirror) {
  const LOOKAHEAD = 2000;
  const anchored = new WeakMap();

  function anchoredForm(pattern) {
    let form = anchored.get(pattern);
    if (!form) {
      form = pattern.source.startsWith('^') ? pattern : new RegExp(`^(?:${pattern.source})`, pattern.flags);
      anchored.set(pattern, form);
    }
    return form;
  }

  const match = CodeMirror.StringStream.prototype.match;
  CodeMirror.StringStream.prototype.match = function boundedMatch(pattern, consume, caseInsensitive) {
    if (!(pattern instanceof RegExp) || pattern.global || pattern.sticky) {
      return match.call(this, pattern, consume, caseInsensitive);
    }
    const rest = this.string.length - this.pos > LOOKAHEAD
      ? this.string.slice(this.pos, this.pos + LOOKAHEAD)
      : this.string.slice(this.pos);
    const found = rest.match(anchoredForm(pattern));
    if (found && consume !== false) this.pos += found[0].length;
    return found;
  };
}
