import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { braceDepth } from '../support/brace-depth.mjs';
import { root } from '../support/page-modules.mjs';
import { modifyCodeblockCss, replaceCSSVariables } from '../../web/render/theme-preparation.js';
import { boundedThemeText } from '../../web/core/style-nesting.js';

const prepare = (css) => modifyCodeblockCss(replaceCSSVariables(css), '14px', 'monospace');

test('a theme is bounded before and after its preparation', () => {
  const cases = [
    { name: 'nested 1000 deep', css: `${'#tavrin p{'.repeat(1000)}color:red${'}'.repeat(1000)}`, dropped: true },
    // Shallow as written; each variable use puts an opening brace in.
    { name: 'braces brought in by a variable', css: `:root{--x: a{;}${' q{b:var(--x)}'.repeat(1000)}`, dropped: true },
    { name: 'an ordinary theme', css: ':root{--c: red;} #tavrin p{color: var(--c)} #tavrin pre{font-size: 12px}',
      dropped: false },
  ];
  for (const { name, css, dropped } of cases) {
    const theme = boundedThemeText(css, prepare);
    assert.equal(theme.dropped, dropped, name);
    assert.ok(braceDepth(theme.text) <= 64, `${name}: depth ${braceDepth(theme.text)}`);
    if (!dropped) assert.equal(theme.text, prepare(css), name);
  }
});

test('every built-in theme is prepared as before', () => {
  const dir = path.join(root, 'web', 'themes');
  for (const file of fs.readdirSync(dir).filter((name) => name.endsWith('.css'))) {
    const css = fs.readFileSync(path.join(dir, file), 'utf8');
    assert.deepEqual({ ...boundedThemeText(css, prepare) }, { text: prepare(css), dropped: false }, file);
  }
});
