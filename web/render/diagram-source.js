// Diagram fences: what the converter puts in their place, the bounds a source must keep
// to be drawn, and the theme's diagram look as the drawing library takes it. Pure
// functions, free of any document, so the converter's worker and node can use them.

export const DIAGRAM_CLASS = 'mermaid-diagram';

// Past these, a source is not drawn: the layout's time grows much faster than the
// source. A drawing past its time budget is stopped as well; these refuse at once what
// would surely pass it.
export const diagramLimits = Object.freeze({ characters: 50000, nodes: 1000, edges: 1000 });

// The fence's language is the first word of its info string.
export function isDiagramLanguage(info) {
  return typeof info === 'string' && /^\s*mermaid(?:\s|$)/i.test(info);
}

// Whether the fence opened on the line at `offset` of `markdown` holds a diagram.
export function isDiagramFence(markdown, offset) {
  const end = markdown.indexOf('\n', offset);
  const line = markdown.slice(offset, end === -1 ? markdown.length : end);
  const open = /^ {0,3}(?:`{3,}|~{3,})(.*)$/.exec(line);
  return open !== null && isDiagramLanguage(open[1]);
}

export function escapeAttribute(text) {
  return text.replace(/&/g, '&amp;').replace(/"/g, '&quot;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

// An empty section holding the source in an attribute: no formula search or theme
// rule for text reaches into it, and its HTML changes only with the source, so the
// preview keeps an unchanged diagram's element (and its drawing) from one render to the
// next. The typesetter skips elements of class tex2jax_ignore, so a "$" in a drawn
// label stays text. Centred by its own style, which every copy carries.
export function diagramPlaceholder(source) {
  const text = source.replace(/\n$/, '');
  return `<section class="${DIAGRAM_CLASS} tex2jax_ignore" style="margin: 1em 0; text-align: center;" data-source="${escapeAttribute(text)}"></section>\n`;
}

// Connections as the diagram kinds write them: "-->", "---", "-.->", "==>", "->>", "--o",
// "||--o{", "<|--", "..>", "~~~", "--x", "-)". Parts of a line between them are nodes.
// A connection is its body (the dashes, dots, equals signs or tildes), the heads and
// ends written before it ("<", "|", "}", "{", "*", and an "o" or "x" no name character
// precedes) and after it ("-", ".", "=", ">", "|", "}", "{", "*", and an "o" or "x" no
// name character follows), and the white space around. The body is found by one
// forward search, the ends by stepping outwards from it: each character is looked at a
// bounded number of times, so a run of "|", "{" or "<" costs no more than any text.
const connectionBody = /-{1,2}[x)]|-{2,}|={2,}|-\.+-?|\.{2,}|~{3,}|->{1,2}/g;
const nameCharacter = /[\p{L}\p{N}_]/u;
const nodeName = /^[\p{L}\p{N}_]+/u;

const isNameCharacter = (character) => character !== undefined && nameCharacter.test(character);
const isSpace = (character) => character !== undefined && /\s/.test(character);

// The pieces of `text` between its connections (as String.prototype.split would give
// them with one expression for a whole connection), in linear time.
export function splitConnections(text) {
  const pieces = [];
  let pieceStart = 0;
  connectionBody.lastIndex = 0;
  for (let found = connectionBody.exec(text); found; found = connectionBody.exec(text)) {
    let start = found.index;
    while (start > pieceStart) {
      const before = text[start - 1];
      if ('<|}{*'.includes(before) || ((before === 'o' || before === 'x') && !isNameCharacter(text[start - 2]))) {
        start -= 1;
      } else {
        break;
      }
    }
    while (start > pieceStart && isSpace(text[start - 1])) start -= 1;
    let end = found.index + found[0].length;
    while (end < text.length) {
      const after = text[end];
      if ('-.=>|}{*'.includes(after) || ((after === 'o' || after === 'x') && !isNameCharacter(text[end + 1]))) {
        end += 1;
      } else {
        break;
      }
    }
    while (end < text.length && isSpace(text[end])) end += 1;
    pieces.push(text.slice(pieceStart, start));
    pieceStart = end;
    connectionBody.lastIndex = Math.max(end, connectionBody.lastIndex);
  }
  pieces.push(text.slice(pieceStart));
  return pieces;
}

// A leading edge label, "|text|", taken off a piece.
function withoutEdgeLabel(piece) {
  if (piece[0] !== '|') return piece;
  const close = piece.indexOf('|', 1);
  return close === -1 ? piece : piece.slice(close + 1).trimStart();
}

// A cheap count of a source's nodes and edges, before drawing it: the distinct names
// standing at either end of connections and the connections themselves; for a kind
// written a node a line (mind maps, timelines, Gantt charts, pies: any source without
// a connection), its lines. It may count a node twice where its name is written in two
// ways, never misses one named in a connection. Linear in the source's length.
export function estimateDiagramSize(source) {
  const lines = source.split('\n').filter((line) => line.trim() !== '' && !line.trim().startsWith('%%'));
  const bodyLines = Math.max(0, lines.length - 1);
  if (lines.length > 0 && /^\s*mindmap\b/.test(lines[0])) return { nodes: bodyLines, edges: bodyLines };
  const names = new Set();
  let edges = 0;
  for (const line of lines) {
    const pieces = splitConnections(line.trim());
    if (pieces.length < 2) continue;
    edges += pieces.length - 1;
    for (const piece of pieces) {
      const name = nodeName.exec(withoutEdgeLabel(piece));
      if (name) names.add(name[0]);
    }
  }
  if (edges === 0) return { nodes: bodyLines, edges: 0 };
  return { nodes: names.size, edges };
}

export function estimateNodeCount(source) {
  return estimateDiagramSize(source).nodes;
}

// The refusal text for a source past a bound, or null. The length is checked first, so
// the count only ever reads a source of bounded length.
export function diagramRefusal(source, size = null) {
  if (source.length > diagramLimits.characters) {
    return `图表源码超过 ${diagramLimits.characters.toLocaleString('en-US')} 个字符，为保持编辑流畅，没有绘制。`;
  }
  const { nodes, edges } = size || estimateDiagramSize(source);
  if (nodes > diagramLimits.nodes) {
    return `图表超过 ${diagramLimits.nodes.toLocaleString('en-US')} 个节点，为保持编辑流畅，没有绘制。`;
  }
  if (edges > diagramLimits.edges) {
    return `图表超过 ${diagramLimits.edges.toLocaleString('en-US')} 条连线，为保持编辑流畅，没有绘制。`;
  }
  return null;
}

// The custom properties a theme may set (on the article's root, #tavrin) to give
// diagrams its look, and the drawing library's theme variable each one sets.
export const diagramThemeProperties = Object.freeze({
  '--mermaid-primary-color': 'primaryColor',
  '--mermaid-primary-text-color': 'primaryTextColor',
  '--mermaid-primary-border-color': 'primaryBorderColor',
  '--mermaid-secondary-color': 'secondaryColor',
  '--mermaid-tertiary-color': 'tertiaryColor',
  '--mermaid-line-color': 'lineColor',
  '--mermaid-font-family': 'fontFamily',
  '--mermaid-font-size': 'fontSize',
});

// A value goes into the library's generated style sheet: one that could close a rule
// or open another is left out, and so is an overlong one.
export function usableThemeValue(value) {
  const text = typeof value === 'string' ? value.trim() : '';
  return text !== '' && text.length <= 200 && !/[{};<>\\]/.test(text) ? text : null;
}

// { theme, themeVariables, key } from `read(property)` (the theme's computed value):
// the 'base' theme coloured by the properties set, or the neutral look when none is.
// `key` names the look, for the cache of drawings.
export function diagramTheme(read) {
  const themeVariables = {};
  for (const [property, variable] of Object.entries(diagramThemeProperties)) {
    const value = usableThemeValue(read(property));
    if (value !== null) themeVariables[variable] = value;
  }
  const theme = Object.keys(themeVariables).length > 0 ? 'base' : 'neutral';
  return { theme, themeVariables, key: theme + JSON.stringify(themeVariables) };
}

// The line an error of the drawing library names: its parser's location when it gives
// one, else "line N" in its message; null when neither does.
export function errorLine(error) {
  const hash = error && typeof error === 'object' ? error.hash : null;
  if (hash && hash.loc && Number.isInteger(hash.loc.first_line)) return hash.loc.first_line;
  if (hash && Number.isInteger(hash.line)) return hash.line + 1;
  const found = /\bline:?\s*(\d+)/i.exec(error && error.message ? error.message : String(error));
  return found ? Number(found[1]) : null;
}
