import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { braceDepth } from '../support/brace-depth.mjs';
import { root } from '../support/page-modules.mjs';
import { boundCssNesting } from '../../web/core/css-nesting-bound.js';

const nested = (depth, inner = 'color:red') => `${'p{'.repeat(depth)}${inner}${'}'.repeat(depth)}`;
const kept = (text) => ({ text, dropped: false });
const cut = (text) => ({ text, dropped: true });

test('statements nested deeper than 64 blocks are dropped whole, everything else kept as it was', () => {
  const cases = [
    { name: 'depth 63', css: nested(63), want: kept(nested(63)) },
    { name: 'depth 64', css: nested(64), want: kept(nested(64)) },
    { name: 'depth 65', css: nested(65), want: cut(nested(64, '')) },
    { name: 'depth 1000', css: nested(1000), want: cut(nested(64, '')) },
    { name: 'depth 100000', css: nested(100000), want: cut(nested(64, '')) },
    { name: 'the article reproduction', css: `\n${nested(1000)}\n`, want: cut(`\n${nested(64, '')}\n`) },
    { name: 'the theme reproduction', css: `${'#tavrin p{'.repeat(1000)}color:red${'}'.repeat(1000)}`,
      want: cut(`${'#tavrin p{'.repeat(64)}${'}'.repeat(64)}`) },
    { name: 'declarations beside the deep rule stay', css: `${'p{'.repeat(64)}a:b; q{r:s} t:u;${'}'.repeat(64)} v{w:x}`,
      want: cut(`${'p{'.repeat(64)}a:b; t:u;${'}'.repeat(64)} v{w:x}`) },
    { name: 'nested @media', css: `${'@media screen{'.repeat(70)}p{c:d}${'}'.repeat(70)} q{r:s}`,
      want: cut(`${'@media screen{'.repeat(64)}${'}'.repeat(64)} q{r:s}`) },
    { name: 'parentheses count: a deep value drops its declaration',
      css: `a{color:red;width:${'calc('.repeat(100)}1px${')'.repeat(100)};height:2px}`,
      want: cut('a{color:red;height:2px}') },
    { name: 'brackets count, and a top-level rule goes back to the last at-rule',
      css: `@import "a.css"; x; y${'['.repeat(65)}${']'.repeat(65)}{z:w} q{r:s}`,
      want: cut('@import "a.css"; q{r:s}') },
    { name: 'braces in a string', css: `a{content:"${'{'.repeat(1000)}"}`, want: kept(`a{content:"${'{'.repeat(1000)}"}`) },
    { name: 'braces in single quotes with escaped quotes',
      css: `a{content:'\\'${'{'.repeat(1000)}'}`, want: kept(`a{content:'\\'${'{'.repeat(1000)}'}`) },
    { name: 'braces in a comment', css: `/*${'{'.repeat(1000)}*/ a{b:c}`, want: kept(`/*${'{'.repeat(1000)}*/ a{b:c}`) },
    { name: 'escaped braces', css: `a${'\\{'.repeat(1000)}{b:c}`, want: kept(`a${'\\{'.repeat(1000)}{b:c}`) },
    { name: 'braces in an unquoted url', css: `a{b:url(${'{'.repeat(1000)})}`, want: kept(`a{b:url(${'{'.repeat(1000)})}`) },
    { name: 'an escaped url name is a url too', css: `a{b:\\75 rl(${'{'.repeat(1000)})}`,
      want: kept(`a{b:\\75 rl(${'{'.repeat(1000)})}`) },
    { name: 'a hash that reads url is no url', css: `#url(${'{'.repeat(70)}`, want: cut(`#url(${'{'.repeat(63)}`) },
    { name: 'an unclosed comment', css: `a{b:c}/*${'{'.repeat(100)}`, want: kept(`a{b:c}/*${'{'.repeat(100)}`) },
    { name: 'unclosed blocks', css: 'p{'.repeat(1000), want: cut('p{'.repeat(64)) },
    { name: 'an unclosed block', css: 'a{b:c', want: kept('a{b:c') },
    { name: 'stray closers', css: '}}}a{b:c}))]', want: kept('}}}a{b:c}))]') },
    { name: 'empty', css: '', want: kept('') },
  ];
  for (const { name, css, want } of cases) {
    const got = boundCssNesting(css);
    assert.deepEqual({ ...got }, want, name);
    assert.deepEqual({ ...boundCssNesting(got.text) }, kept(got.text), `${name}: bounded text stays`);
  }
});

test('strings and escapes are read as the engine reads them', () => {
  const cases = [
    { name: 'a newline ends a string', css: 'a{b:"x\n}c{d{e:f}}', want: cut('a{b:"x\n}c{}') },
    { name: 'an escaped newline does not', css: 'a{b:"x\\\n}c{d{e:f}}"}', want: kept('a{b:"x\\\n}c{d{e:f}}"}') },
    { name: 'an escaped quote does not', css: 'a{b:"\\"{"}c{d{e:f}}', want: cut('a{b:"\\"{"}c{}') },
    { name: 'a quoted url is an ordinary function', css: 'a{b:url("x")}c{d:url( \'{\' )}', want: cut('a{}c{}') },
    { name: 'a longer name is not url', css: 'a{b:myurl(x{y})}', want: cut('a{}') },
  ];
  for (const { name, css, want } of cases) {
    assert.deepEqual({ ...boundCssNesting(css, 1) }, want, name);
  }
  // A closer that does not match the innermost block is an ordinary character.
  assert.deepEqual({ ...boundCssNesting('a{b:f(}c{d:e}', 2) }, cut('a{'), 'a brace in parentheses');
  assert.deepEqual({ ...boundCssNesting('a{b:f(]);c{d{e:f}}}', 2) }, cut('a{b:f(]);c{}}'), 'a bracket in parentheses');
});

test('the result never nests deeper than the bound', () => {
  const inputs = [nested(5000), `${'a{b{'.repeat(200)}${'}'.repeat(100)}${'c{'.repeat(300)}`,
    `${'@media x{p{'.repeat(50)}q:r;${'}}'.repeat(50)}`.repeat(3)];
  for (const css of inputs) {
    for (const limit of [1, 2, 64]) {
      const { text } = boundCssNesting(css, limit);
      assert.ok(braceDepth(text) <= limit, `limit ${limit}: depth ${braceDepth(text)}`);
    }
  }
});

test('every built-in theme passes unchanged', () => {
  const dir = path.join(root, 'web', 'themes');
  for (const file of fs.readdirSync(dir).filter((name) => name.endsWith('.css'))) {
    const css = fs.readFileSync(path.join(dir, file), 'utf8');
    assert.deepEqual({ ...boundCssNesting(css) }, kept(css), file);
  }
});
