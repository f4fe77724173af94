import { test } from 'node:test';
import assert from 'node:assert/strict';
import '../support/page-modules.mjs';
import { modifyCodeblockCss, replaceCSSVariables } from '../../web/render/theme-preparation.js';

test('replaceCSSVariables resolves what it can and drops :root blocks', () => {
  const cases = [
    {
      name: 'a :root variable used in a rule',
      css: ':root { --main: #333; }\n#tavrin p { color: var(--main); }',
      expected: '\n#tavrin p { color: #333; }',
    },
    {
      name: 'self reference ends',
      css: ':root{--a: var(--a);}#tavrin p{color:var(--a)}',
      expected: '#tavrin p{color:var(--a)}',
    },
    {
      name: 'mutual references end, leaving reference text',
      css: ':root{--a: var(--b); --b: var(--a);}p{x:var(--a);y:var(--b)}',
      expected: 'p{x:var(--b);y:var(--a)}',
    },
    {
      name: 'a reference with a fallback stays',
      css: ':root{--main: red;}p{color:var(--main, red)}',
      expected: 'p{color:var(--main, red)}',
    },
    {
      name: 'forward references resolve',
      css: ':root{--a: var(--b); --b: 2px;}p{margin:var(--a)}',
      expected: 'p{margin:2px}',
    },
    {
      name: 'two references whose values are the same reference text: the second stays',
      css: ':root{--d: var(--a) var(--b); --a: var(--c); --b: var(--c); --c: blue;}p{border:var(--d)}',
      expected: 'p{border:blue var(--c)}',
    },
    {
      name: 'names with an underscore are neither collected nor replaced',
      css: ':root{--my_colour: red;}p{color:var(--my_colour)}',
      expected: 'p{color:var(--my_colour)}',
    },
    {
      name: 'a definition without a closing semicolon runs to the next semicolon',
      css: ':root{--a: red}p{color:var(--a);}',
      // The value is "red}p{color:var(--a)", which refers to itself once.
      expected: 'p{color:red}p{color:red}p{color:var(--a);}',
    },
    {
      name: 'a value over several lines loses its line feeds',
      css: ':root{--shadow: 0 0 1px\n  red;}p{box-shadow:var(--shadow)}',
      expected: 'p{box-shadow:0 0 1px  red}',
    },
    {
      name: 'a value with nested parentheses and semicolons (a data address)',
      css: ':root{--icon: url("data:image/svg+xml;utf8,<svg>(a)</svg>");}p{background:var(--icon)}',
      expected: 'p{background:url("data:image/svg+xml;utf8,<svg>(a)</svg>")}',
    },
    {
      name: 'parentheses nested deeper: the value runs to the first semicolon, without hanging',
      css: `:root{--icon: url("data:image/svg+xml;utf8,<svg>${'(a(b))'.repeat(8)} long text here</svg>");}p{background:var(--icon)}`,
      expected: 'p{background:url("data:image/svg+xml}',
    },
    {
      name: 'definitions count outside :root too, and a later one wins',
      css: 'p{--a: 1px;} q{--a: 2px; margin: var(--a)}',
      expected: 'p{--a: 1px;} q{--a: 2px; margin: 2px}',
    },
  ];
  for (const { name, css, expected } of cases) {
    assert.equal(replaceCSSVariables(css), expected, name);
  }
});

test('modifyCodeblockCss works the font settings into the code-block rules', () => {
  const cases = [
    {
      name: 'family goes in front of the theme families',
      css: '#tavrin pre code{font-family:monospace;color:red}',
      size: '12px', family: 'JetBrains Mono',
      expected: '#tavrin pre code{font-family:JetBrains Mono, monospace;color:red}',
    },
    {
      name: 'a rule without font-family gets one quoted family at its start',
      css: '#tavrin pre code{color:red}',
      size: '12px', family: 'A, B',
      expected: '#tavrin pre code{font-family:"A, B";color:red}',
    },
    {
      name: 'no family setting: the code rule is left alone',
      css: '#tavrin pre code{font-family:monospace}',
      size: '14px', family: '  ',
      expected: '#tavrin pre code{font-family:monospace}',
    },
    {
      name: 'only the last font-family declaration is adjusted',
      css: '#tavrin pre code{font-family:a;font-family:b}',
      size: '12px', family: 'X',
      expected: '#tavrin pre code{font-family:a;font-family:X, b}',
    },
    {
      name: 'every font-size of #tavrin pre takes the setting',
      css: '#tavrin pre{font-size:14px;padding:0;font-size:1em}',
      size: '15px', family: null,
      expected: '#tavrin pre{font-size:15px;padding:0;font-size:15px}',
    },
    {
      name: 'a #tavrin pre rule without font-size gets one at its start',
      css: '#tavrin pre{padding:0}',
      size: '13px', family: null,
      expected: '#tavrin pre{font-size:13px;padding:0}',
    },
    {
      name: 'rules inside at-rules are adjusted',
      css: '@media (max-width:600px){#tavrin pre{padding:0}}',
      size: '16px', family: null,
      expected: '@media (max-width:600px){#tavrin pre{font-size:16px;padding:0}}',
    },
    {
      name: 'another selector first, or a child combinator: no adjustment',
      css: '#tavrin code,#tavrin pre code{font-family:m}#tavrin pre>code{font-family:m}p,#tavrin pre{padding:0}',
      size: '13px', family: 'X',
      expected: '#tavrin code,#tavrin pre code{font-family:m}#tavrin pre>code{font-family:m}p,#tavrin pre{padding:0}',
    },
    {
      name: 'output is compact, keeping only top-level /*! comments',
      css: '/*! keep */\n/* drop */\n#tavrin  p  {\n  color : red ;\n}\n',
      size: '12px', family: null,
      expected: '/*! keep */#tavrin p{color:red}',
    },
  ];
  for (const { name, css, size, family, expected } of cases) {
    assert.equal(modifyCodeblockCss(css, size, family), expected, name);
  }
});
