// replaceCSSVariables reads definitions with a scanner instead of a regular expression:
// the same results as the regular-expression reading on every built-in theme, on the
// importer's style sheets and on random sheets made of the characters that matter;
// and time linear in the length, on the inputs that made the expression quadratic.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { randomSource } from '../support/corpus.mjs';
import { root } from '../support/page-modules.mjs';
import { replaceCSSVariables } from '../../web/render/theme-preparation.js';

// The reading it replaces, written with the definition pattern itself.
function referenceReplaceCSSVariables(css) {
  const definition = /--([a-zA-Z0-9\-]+):\s*([^;()]*\((?:[^()]|\([^()]*\))*\)[^;()]*|[^;]+);/g;
  const reference = /var\(--([a-zA-Z0-9\-]+)\)/g;
  const replaceReferences = (text, values, resolve) => text.replace(reference, (use, name) => {
    const value = values.get(name);
    return value ? resolve(value) : use;
  });
  const resolveValue = (value, values, seen) => {
    if (seen.has(value)) return value;
    seen.add(value);
    return replaceReferences(value, values, (inner) => resolveValue(inner, values, seen));
  };
  const values = new Map();
  for (const match of css.matchAll(definition)) values.set(match[1], match[2].trim().replace(/\n/g, ''));
  for (const [name, value] of values) values.set(name, resolveValue(value, values, new Set()));
  return replaceReferences(css, values, (value) => value).replace(/:root\s*\{[^}]*\}/g, '');
}

function cssFiles(folder) {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return cssFiles(full);
    return entry.name.endsWith('.css') ? [full] : [];
  });
}

test('every built-in theme and every importer sheet prepares as before', () => {
  const files = [...cssFiles(path.join(root, 'web', 'themes')), ...cssFiles(path.join(root, 'tests', 'themes', 'fixtures'))];
  assert.ok(files.length >= 14, `${files.length} sheets`);
  for (const file of files) {
    const css = fs.readFileSync(file, 'utf8');
    assert.equal(replaceCSSVariables(css), referenceReplaceCSSVariables(css), path.relative(root, file));
  }
});

test('random sheets of the characters that matter prepare as before', () => {
  const random = randomSource(20261214);
  const pieces = ['--', '-', 'a', 'b', '1', '_', ':', ';', '(', ')', ' ', '\n', '\t', '{', '}', ':root', 'var(--a)',
    'var(--b)', 'var(--ab)', '--a:', '--b:', '--ab: ', '"', 'x', '\u00a0'];
  for (let round = 0; round < 20000; round += 1) {
    const length = 1 + random.int(40);
    let css = '';
    for (let i = 0; i < length; i += 1) css += random.pick(pieces);
    assert.equal(replaceCSSVariables(css), referenceReplaceCSSVariables(css), JSON.stringify(css));
  }
});

test('long runs that made the definition pattern quadratic prepare at once', () => {
  // Each of these, a few hundred times longer than a real theme, took the regular
  // expression minutes to hours; a linear reading takes well under a second.
  const n = 2000000;
  const cases = [
    ['a run of hyphens', `p{content:"${'-'.repeat(n)}"}`, null],
    ['a run of hyphens and letters before a colon', `${'--a'.repeat(n / 3)}x`, null],
    ['definitions left without a semicolon', `${'--a:b '.repeat(n / 6)}`, null],
    ['definitions whose group is never closed', `--a:(${' --b:x(y)'.repeat(n / 9)}`, null],
    [':root blocks never closed', ':root{'.repeat(n / 6), ':root{'.repeat(n / 6)],
  ];
  for (const [name, css, expected] of cases) {
    const prepared = replaceCSSVariables(css);
    assert.equal(prepared, expected ?? css, name);
  }
});

test('a theme whose variables grow without end is refused as too complex', () => {
  const levels = ['--v0: x;'];
  for (let i = 1; i <= 40; i += 1) levels.push(`--v${i}: var(--v${i - 1}) var(--v${i - 1});`);
  const css = `:root{${levels.join('')}}p{margin:var(--v40)}`;
  assert.throws(() => replaceCSSVariables(css), { name: 'ThemeTooComplexError' });
});
