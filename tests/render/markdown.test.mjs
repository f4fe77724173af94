// The conversion's side results and failures, beside the HTML fixtures.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createParser } from '../support/markdown-parser.mjs';
import { stringToMap } from '../../web/utils.js';

const { parser, state } = createParser();

test('the post-processed Markdown starts with the header title and description', () => {
  const cases = [
    { input: '---\ntitle: Hello\n---\n\nBody', expected: '# Hello\n\nBody' },
    { input: '---\ndescription: D\n---\nBody', expected: '> D\n\nBody' },
    { input: '---\ntitle: T\ndescription: D\n---\n\n\nBody', expected: '# T\n\n> D\n\nBody' },
    { input: '---\ntitle: ""\n---\nBody', expected: 'Body' },
    { input: '---\n- a\n- b\n---\nBody', expected: 'Body' },
    { input: '---\ntitle: Hello\nBody', expected: '---\ntitle: Hello\nBody' },
    { input: '\ufeff---\ntitle: B\n...\nBody', expected: '# B\n\nBody' },
    { input: '', expected: '' },
    // Fields read as JavaScript's String() reads them.
    { input: '---\ntitle: [a, [b, c], null]\n---\nBody', expected: '# a,b,c,\n\nBody' },
    { input: '---\ntitle: 12\ndescription: true\n---\nBody', expected: '# 12\n\n> true\n\nBody' },
  ];
  for (const { input, expected } of cases) {
    parser.parse(input);
    assert.equal(state.postprocessMarkdown, expected, JSON.stringify(input));
  }
});

test('an invalid YAML header makes the conversion fail', () => {
  assert.throws(() => parser.parse('---\ntitle: [unclosed\n---\nBody'));
});

test('a header field whose aliases expand past the bound makes the conversion fail', () => {
  const lines = ['---', 'a0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol]'];
  for (let level = 1; level <= 8; level += 1) lines.push(`a${level}: &a${level} [${Array(9).fill(`*a${level - 1}`).join(', ')}]`);
  assert.throws(() => parser.parse([...lines, 'title: *a8', '---', 'Body'].join('\n')), /too large/);
  // The same aliases in a field the conversion does not use cost nothing.
  assert.equal(parser.parse([...lines, 'title: T', '---', 'Body'].join('\n')), '<h1><span>T</span></h1>\n<p>Body</p>\n');
});

test('the YAML header is read with the safe schema', () => {
  assert.throws(() => parser.parse('---\nx: !!js/function "function () {}"\n---\nBody'));
});

test('stringToMap keeps first places, skips empty keys and values, drops text after a second "="', () => {
  const cases = [
    [undefined, []],
    ['', []],
    ['width=120 height=80', [['width', '120'], ['height', '80']]],
    ['  width=1   height=2  ', [['width', '1'], ['height', '2']]],
    ['=5 height=', []],
    ['a=1=2 b', [['a', '1']]],
    ['a=1 b=2 a=3', [['a', '3'], ['b', '2']]],
  ];
  for (const [input, expected] of cases) {
    assert.deepEqual([...stringToMap(input)], expected, String(input));
  }
});
