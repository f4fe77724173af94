// Diagram fences in the conversion, and the pure rules of drawing them: the bounds, the
// cheap node count, the theme's look and the line an error names.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createParser } from '../support/markdown-parser.mjs';
import {
  diagramLimits, diagramRefusal, diagramTheme, errorLine, estimateDiagramSize, estimateNodeCount, isDiagramFence,
  isDiagramLanguage, splitConnections,
} from '../../web/render/diagram-source.js';

const { parser } = createParser();
const place = (attribute) => `<section class="mermaid-diagram tex2jax_ignore" style="margin: 1em 0; text-align: center;" data-source="${attribute}"></section>\n`;

test('a diagram fence becomes a place holding its source; other fences stay code', () => {
  const cases = [
    { markdown: '```mermaid\ngraph TD\n  A-->B\n```', html: place('graph TD\n  A--&gt;B') },
    { markdown: '~~~ mermaid title\nA & "b" <c> \'d\'\n~~~', html: place('A &amp; &quot;b&quot; &lt;c&gt; \'d\'') },
    { markdown: '```Mermaid\n\n```', html: place('') },
    { markdown: '```mermaid\n$x$ **y**\n```', html: place('$x$ **y**') },
    { markdown: '```mermaidx\nA\n```', html: '<pre><code class="hljs language-mermaidx">A\n</code></pre>' },
    { markdown: '```js\nlet a = 1;\n```', html: '<pre><code class="hljs language-js"><span class="hljs-keyword">let</span> a = <span class="hljs-number">1</span>;\n</code></pre>' },
    { markdown: '    mermaid\n', html: '<pre><code>mermaid\n</code></pre>' },
  ];
  for (const { markdown, html } of cases) assert.equal(parser.parse(markdown).trimEnd(), html.trimEnd(), markdown);
});

test('the language is the first word of the info string', () => {
  const cases = [['mermaid', true], [' mermaid {x}', true], ['MERMAID', true], ['mermaid-js', false], ['', false],
    [undefined, false], ['js mermaid', false]];
  for (const [info, expected] of cases) assert.equal(isDiagramLanguage(info), expected, String(info));
});

test('a diagram fence is told from a code fence at its offset', () => {
  const text = '# T\n\n```mermaid\nA-->B\n```\n\n~~~js\nx\n~~~\n\n   ````mermaid  \n';
  const cases = [[5, true], [text.indexOf('~~~js'), false], [text.indexOf('   ````'), true], [0, false]];
  for (const [offset, expected] of cases) assert.equal(isDiagramFence(text, offset), expected, String(offset));
});

function chain(count) {
  return 'graph TD\n' + Array.from({ length: count - 1 }, (_, i) => `  n${i} --> n${i + 1}`).join('\n');
}

test('the cheap count finds the names at the ends of connections, and the connections', () => {
  const cases = [
    { source: 'flowchart TD\n  A[Start] --> B{Ready?}\n  B -->|yes| C\n  B --> D', nodes: 4, edges: 3 },
    { source: 'flowchart LR\n  foo-->bar\n  x --o y\n  bar -.-> foo ==> baz', nodes: 5, edges: 4 },
    { source: 'sequenceDiagram\n  Alice->>Bob: Hello\n  Bob-->>Alice: Hi\n  Alice-)Carol: later', nodes: 3, edges: 3 },
    { source: 'classDiagram\n  Animal <|-- Duck\n  Animal *-- Leg\n  Animal : +int age', nodes: 3, edges: 2 },
    { source: 'stateDiagram-v2\n  [*] --> Still\n  Still --> Moving', nodes: 2, edges: 2 },
    { source: 'erDiagram\n  CUSTOMER ||--o{ ORDER : places\n  ORDER ||--|{ ITEM : contains', nodes: 3, edges: 2 },
    { source: 'flowchart LR\n  甲[开始] --> 乙[发布]', nodes: 2, edges: 1 },
    { source: '%% a comment\nmindmap\n  root\n    a\n    b\n\n    c', nodes: 4, edges: 4 },
    // Kinds written a node a line count their lines.
    { source: 'pie title Pets\n  "Dogs" : 40\n  "Cats" : 30', nodes: 2, edges: 0 },
    { source: 'timeline\n  2020 : a\n  2021 : b : c', nodes: 2, edges: 0 },
    { source: chain(1200), nodes: 1200, edges: 1199 },
  ];
  for (const { source, nodes, edges } of cases) {
    assert.deepEqual(estimateDiagramSize(source), { nodes, edges }, source.slice(0, 60));
    assert.equal(estimateNodeCount(source), nodes);
  }
});

// The one expression the connections were once split with, which the linear scan follows.
const connection = /\s*(?:(?:[<|}{*]|(?<![\p{L}\p{N}_])[ox])*(?:-{1,2}[x)]|-{2,}|={2,}|-\.+-?|\.{2,}|~{3,}|->{1,2})(?:[-.=>|}{*]|[ox](?![\p{L}\p{N}_]))*)\s*/u;

test('connections split a line as the one expression does', () => {
  const lines = ['A-->B', 'foo-->x B', 'a --o b', 'x--xy', 'A ||--o{ B', 'A <|-- B', 'a -.-> b ==> c', 'A-)B: m',
    'A->>B: hi -- there', 'o--o', 'a ~~~ b', 'a..>b', '|x| --> y', 'p -- text --> q', 'A-->-->B', 'A---B---C',
    'a<-->b', 'end', '-x-x-x', 'ox--xo', 'a <|--|> b', '甲-->乙', 'a - b', 'x-->', '-->y', ''];
  for (const line of lines) assert.deepEqual(splitConnections(line), line.split(connection), line);
});

test('a source past a bound is refused with a message', () => {
  const cases = [
    { source: chain(20), refused: null },
    { source: chain(diagramLimits.nodes), refused: null },
    { source: chain(diagramLimits.nodes + 1), refused: /1,000 个节点/ },
    { source: 'graph TD\n' + 'A-->B\n'.repeat(diagramLimits.edges + 1), refused: /1,000 条连线/ },
    { source: 'graph TD\n' + 'A-->B\n'.repeat(diagramLimits.edges), refused: null },
    { source: 'graph TD\n' + '%'.repeat(diagramLimits.characters), refused: /50,000 个字符/ },
    { source: 'graph TD\n' + 'A-->B\n'.repeat(diagramLimits.characters / 6), refused: /50,000 个字符/ },
  ];
  for (const { source, refused } of cases) {
    const text = diagramRefusal(source);
    if (refused === null) assert.equal(text, null);
    else assert.match(text, refused);
  }
});

test("the theme's properties give the diagram's look; none give the neutral one", () => {
  const cases = [
    { set: {}, theme: 'neutral', variables: {} },
    { set: { '--mermaid-primary-color': ' #ff0000 ', '--mermaid-line-color': 'rgb(0, 0, 255)' }, theme: 'base',
      variables: { primaryColor: '#ff0000', lineColor: 'rgb(0, 0, 255)' } },
    { set: { '--mermaid-font-family': '"Noto Sans", serif', '--mermaid-font-size': '14px' }, theme: 'base',
      variables: { fontFamily: '"Noto Sans", serif', fontSize: '14px' } },
    // Values that could leave the generated sheet's rule are left out.
    { set: { '--mermaid-primary-color': 'red;} svg{display:none', '--mermaid-line-color': 'x'.repeat(201) }, theme: 'neutral', variables: {} },
    { set: { '--mermaid-unknown': 'red', '--mermaid-primary-text-color': '#111' }, theme: 'base', variables: { primaryTextColor: '#111' } },
  ];
  const keys = new Set();
  for (const { set, theme, variables } of cases) {
    const look = diagramTheme((property) => set[property] ?? '');
    assert.equal(look.theme, theme, JSON.stringify(set));
    assert.deepEqual(look.themeVariables, variables, JSON.stringify(set));
    keys.add(look.key);
  }
  // Looks that differ have keys that differ.
  assert.equal(keys.size, 4);
});

test('the line an error names', () => {
  const cases = [
    { error: Object.assign(new Error('Parse error on line 3:\n...'), { hash: { loc: { first_line: 3 }, line: 2 } }), line: 3 },
    { error: Object.assign(new Error('Lexical error'), { hash: { line: 4 } }), line: 5 },
    { error: new Error('Parsing failed: Expecting token at line: 2, column 5'), line: 2 },
    { error: new Error('No diagram type detected'), line: null },
    { error: 'text thrown', line: null },
  ];
  for (const { error, line } of cases) assert.equal(errorLine(error), line, String(error));
});
