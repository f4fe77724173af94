// The find query: plain text or a regular expression, case, whole word (with CJK
// characters as boundaries), queries that would match nothing at all, and the
// replacement's group references.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { buildSearchQuery, expandReplacement, matchesEmpty } from '../../web/editor/search-query.js';

const matches = (text, query, options) => [...text.matchAll(buildSearchQuery(query, options))].map((m) => [m.index, m[0]]);

const cases = [
  // [what, text, query, options, expected [index, match] pairs]
  ['plain text ignores case by default', 'Foo foo FOO', 'foo', {}, [[0, 'Foo'], [4, 'foo'], [8, 'FOO']]],
  ['match case', 'Foo foo FOO', 'foo', { caseSensitive: true }, [[4, 'foo']]],
  ['plain text is not a pattern', 'a.b axb (a.b)', 'a.b', {}, [[0, 'a.b'], [9, 'a.b']]],
  ['plain text with slashes and brackets', 'x [a]/b\\c', '[a]/b\\c', {}, [[2, '[a]/b\\c']]],
  ['plain text with a hyphen', 'the front-matter and front matter', 'front-matter', {}, [[4, 'front-matter']]],
  ['plain text: a date and a rule', '2024-05-01\n---\n', '-', {}, [[4, '-'], [7, '-'], [11, '-'], [12, '-'], [13, '-']]],
  ['plain text: a hyphen and every other special character', 'x [a-z]{1,2}^$.*+?|() y', '[a-z]{1,2}^$.*+?|()', {}, [[2, '[a-z]{1,2}^$.*+?|()']]],
  ['plain text with a hyphen, whole word', 'a-b a-bc', 'a-b', { wholeWord: true }, [[0, 'a-b']]],
  ['whole word skips parts of words', 'word words sword word_x word.', 'word', { wholeWord: true }, [[0, 'word'], [24, 'word']]],
  ['whole word between CJK characters', '中文word中文', 'word', { wholeWord: true }, [[2, 'word']]],
  ['a CJK query is whole in CJK text', '中文和中国', '中', { wholeWord: true }, [[0, '中'], [3, '中']]],
  ['whole word with accents', 'café cafés', 'café', { wholeWord: true }, [[0, 'café']]],
  ['regular expression', 'a1 b22 c', '[a-z]\\d+', { regexp: true }, [[0, 'a1'], [3, 'b22']]],
  ['regular expression, whole word', 'ab abc ab', 'ab|abc', { regexp: true, wholeWord: true }, [[0, 'ab'], [3, 'abc'], [7, 'ab']]],
  ['regular expression valid only without the u flag, whole word', 'a-b a-bc', 'a\\-b', { regexp: true, wholeWord: true }, [[0, 'a-b']]],
  ['regular expression with case', 'Ab ab', 'ab', { regexp: true, caseSensitive: true }, [[3, 'ab']]],
];

for (const [what, text, query, options, expected] of cases) {
  test(what, () => assert.deepEqual(matches(text, query, options), expected));
}

test('an empty query is none; an invalid expression says why', () => {
  assert.equal(buildSearchQuery('', {}), null);
  assert.throws(() => buildSearchQuery('(a', { regexp: true }), SyntaxError);
  assert.throws(() => buildSearchQuery('(a', { regexp: true, wholeWord: true }), SyntaxError);
  // As plain text the same characters are fine.
  assert.deepEqual(matches('x(a', '(a', {}), [[1, '(a']]);
});

test('queries that can match no text at all are told apart', () => {
  for (const source of ['a*', '^', '$', '\\b', 'x?', '(?=a)']) {
    assert.equal(matchesEmpty(buildSearchQuery(source, { regexp: true })), true, source);
  }
  for (const source of ['a+', 'a', '\\d', '\\s']) {
    assert.equal(matchesEmpty(buildSearchQuery(source, { regexp: true })), false, source);
  }
});

// Each replacement as String.prototype.replace makes it for the first match.
const replacements = [
  // [replacement, pattern, text]
  ['$1 at $2', '(\\w+)@([\\w.]+)', 'mail john@example.com now'],
  ['<$&> $$1 $9', '(\\w+)@([\\w.]+)', 'mail john@example.com now'],
  ['$10', '(a)(b)(c)', 'xabcx'],
  ['$10 $11 $03 $00 $0 $4', '(a)(b)(c)', 'xabcx'],
  ['$10 $11', '(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)', 'abcdefghijk'],
  ['[$`|$\']', 'b', 'abc'],
  ['$<year>/$<none>/$<', '(?<year>\\d{4})-(\\d\\d)', 'on 2024-05 then'],
  ['$<year>', '(\\d{4})', 'on 2024'],
  ['[$2]', '(a)|(b)', 'a'],
  ['$', 'a', 'a'],
  ['$$$', 'a', 'a'],
];

test('replacements follow String.prototype.replace', () => {
  for (const [replacement, pattern, text] of replacements) {
    const match = new RegExp(pattern).exec(text);
    const replaced = text.slice(0, match.index) + expandReplacement(replacement, match, true)
      + text.slice(match.index + match[0].length);
    assert.equal(replaced, text.replace(new RegExp(pattern), replacement), `${replacement} for ${pattern}`);
  }
});

test('a plain-text replacement is taken as it is', () => {
  const match = /(\w+)@(\w+)/.exec('john@example');
  assert.equal(expandReplacement('$1 at $2 $&', match, false), '$1 at $2 $&');
});
