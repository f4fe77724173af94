// The find query: plain text or a regular expression, case, whole word (with CJK
// characters as boundaries), its matches (empty ones included) and the replacements,
// as String.prototype.matchAll and replace give them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  buildSearchQuery, expandReplacement, findMatches, firstAtOrAfter, replaceAllChange, replaceOneChange,
} from '../../web/editor/search-query.js';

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

// [what, text, query, options, expected [start, end] pairs]
const found = [
  ['a lookahead matches empty before each digit', 'v1 v2', '(?=\\d)', { regexp: true }, [[1, 1], [4, 4]]],
  ['"^" and "$" stand at each line', 'ab\ncd', '^|$', { regexp: true }, [[0, 0], [2, 2], [3, 3], [5, 5]]],
  ['an empty match, then one of text where the next starts', 'baa', 'a*', { regexp: true }, [[0, 0], [1, 3], [3, 3]]],
  ['a line end ends a pattern anchored with "$"', 'aa b!\ncc dd', '(\\w+\\s?)+$', { regexp: true }, [[6, 11]]],
  ['matches across lines', 'a\nb', 'a\\sb', { regexp: true }, [[0, 3]]],
  ['plain text after an emoji', '😀-😀-', '-', {}, [[2, 3], [5, 6]]],
];

for (const [what, text, query, options, expected] of found) {
  test(`matches: ${what}`, () => {
    const { starts, ends, capped } = findMatches(text, buildSearchQuery(query, options));
    assert.deepEqual(starts.map((start, i) => [start, ends[i]]), expected);
    assert.equal(capped, false);
    // The same matches as String.prototype.matchAll.
    assert.deepEqual(expected, [...text.matchAll(buildSearchQuery(query, options))].map((m) => [m.index, m.index + m[0].length]));
  });
}

test('matches stop at the limit and say so', () => {
  const query = buildSearchQuery('a', {});
  assert.deepEqual(findMatches('aaaa', query, 3), { starts: [0, 1, 2], ends: [1, 2, 3], capped: true });
  assert.deepEqual(findMatches('aaa', query, 3), { starts: [0, 1, 2], ends: [1, 2, 3], capped: false });
});

test('the first offset at or after another', () => {
  const offsets = [2, 5, 5, 9];
  assert.deepEqual([0, 2, 3, 5, 6, 9, 10].map((offset) => firstAtOrAfter(offsets, offset)), [0, 0, 1, 1, 3, 3, 4]);
  assert.equal(firstAtOrAfter([], 4), 0);
});

const apply = (text, change) => (change === null ? text : text.slice(0, change.from) + change.text + text.slice(change.to));

// [text, query, options, replacement]: replace-all gives what String.prototype.replace gives.
const replacedAll = [
  ['v1 v2', '(?=\\d)', { regexp: true }, '#'],
  ['one\ntwo\n', '^', { regexp: true }, '> '],
  ['baa', 'a*', { regexp: true }, '<$&>'],
  ['xabcx abc', '(a)(b)(c)', { regexp: true }, '$10'],
  ['writer@example.com, b@example.com', '(\\w+)@(example)\\.com', { regexp: true }, '$2: $1'],
  ['nothing here', 'zz', { regexp: true }, 'x'],
];

test('replace-all is one change that gives what String.prototype.replace gives; empty matches insert', () => {
  for (const [text, query, options, replacement] of replacedAll) {
    const regexp = buildSearchQuery(query, options);
    const change = replaceAllChange(text, regexp, replacement, true);
    assert.equal(apply(text, change), text.replace(regexp, replacement), `${query} → ${replacement}`);
  }
  assert.equal(apply('v1 v2', replaceAllChange('v1 v2', buildSearchQuery('(?=\\d)', { regexp: true }), '#', true)), 'v#1 v#2');
  assert.equal(replaceAllChange('abc', buildSearchQuery('z', {}), 'y', false), null);
  // Plain text: the replacement as it is, the query too.
  const plain = replaceAllChange('a-b a-b', buildSearchQuery('a-b', {}), '$1&$&', false);
  assert.deepEqual(plain, { from: 0, to: 7, text: '$1&$& $1&$&', count: 2 });
});

test('replacing one match: its groups, an empty match inserts, a moved match is refused', () => {
  const query = buildSearchQuery('(\\w)(\\d)', { regexp: true });
  assert.deepEqual(replaceOneChange('x a1 b2', query, 5, 7, '$2$1', true), { from: 5, to: 7, text: '2b' });
  assert.equal(replaceOneChange('x a1 b2', query, 4, 6, '$2$1', true), null);
  assert.equal(replaceOneChange('x a1 b2', query, 5, 6, '$2$1', true), null);
  const empty = buildSearchQuery('(?=\\d)', { regexp: true });
  assert.deepEqual(replaceOneChange('v1 v2', empty, 4, 4, '#', true), { from: 4, to: 4, text: '#' });
  // A lookbehind sees the text before the match.
  const behind = buildSearchQuery('(?<=v)\\d', { regexp: true });
  assert.deepEqual(replaceOneChange('v1 21', behind, 1, 2, 'N', true), { from: 1, to: 2, text: 'N' });
  assert.equal(replaceOneChange('v1 21', behind, 4, 5, 'N', true), null);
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
