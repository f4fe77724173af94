// The formatting actions: each on a table of selections (empty, one word, across lines,
// inside a list, CJK) gives the expected text, and applied again gives back the text
// it started from. « and » mark the selection.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FORMAT_ACTIONS, applyFormat, clipboardLinkTarget, tableMarkdown } from '../../web/editor/format-text.js';

function block(marked) {
  const start = marked.indexOf('«');
  const end = marked.indexOf('»') - 1;
  const text = marked.replace('«', '').replace('»', '');
  const at = (offset) => {
    const before = text.slice(0, offset).split('\n');
    return { line: before.length - 1, ch: before[before.length - 1].length };
  };
  return { lines: text.split('\n'), from: at(start), to: at(end) };
}

function marked({ lines, from, to }) {
  const out = [...lines];
  // The end first, so that the start's column stays right on a shared line.
  out[to.line] = out[to.line].slice(0, to.ch) + '»' + out[to.line].slice(to.ch);
  out[from.line] = out[from.line].slice(0, from.ch) + '«' + out[from.line].slice(from.ch);
  return out.join('\n');
}

const selections = {
  empty: 'one «»two',
  word: 'one «two» three',
  lines: '«first line\nsecond» line',
  list: '- item «one»\n- item two',
  cjk: '这是«中文»句子',
};

// [action, selection, expected after one application]
const cases = [
  ['bold', 'empty', 'one **«»**two'],
  ['bold', 'word', 'one **«two»** three'],
  ['bold', 'lines', '«**first line**\n**second**» line'],
  ['bold', 'list', '- item **«one»**\n- item two'],
  ['bold', 'cjk', '这是**«中文»**句子'],
  ['italic', 'word', 'one *«two»* three'],
  ['italic', 'cjk', '这是*«中文»*句子'],
  ['strikethrough', 'word', 'one ~~«two»~~ three'],
  ['strikethrough', 'lines', '«~~first line~~\n~~second~~» line'],
  ['code', 'word', 'one `«two»` three'],
  ['code', 'empty', 'one `«»`two'],
  ['code', 'lines', '«```\nfirst line\nsecond line\n```»'],
  ['link', 'word', 'one [«two»]() three'],
  ['link', 'empty', 'one [«»]()two'],
  ['link', 'cjk', '这是[«中文»]()句子'],
  ['link', 'lines', '[«first line\nsecond»]() line'],
  ['heading2', 'word', '## one «two» three'],
  ['heading2', 'empty', '## one «»two'],
  ['heading1', 'lines', '# «first line\n# second» line'],
  ['heading3', 'cjk', '### 这是«中文»句子'],
  ['orderedList', 'lines', '1. «first line\n2. second» line'],
  ['orderedList', 'word', '1. one «two» three'],
  ['orderedList', 'list', '1. item «one»\n- item two'],
  ['unorderedList', 'lines', '- «first line\n- second» line'],
  ['unorderedList', 'list', 'item «one»\n- item two'],
  ['quote', 'lines', '> «first line\n> second» line'],
  ['quote', 'list', '> - item «one»\n- item two'],
  ['quote', 'cjk', '> 这是«中文»句子'],
];

for (const [action, selection, expected] of cases) {
  test(`${action} on ${selection}`, () => {
    const once = applyFormat(action, block(selections[selection]));
    assert.equal(marked(once), expected);
  });
}

// Every action on every selection: twice gives the text back. The one exception: a
// numbered list made of a bulleted one comes off as plain lines.
for (const action of Object.keys(FORMAT_ACTIONS)) {
  for (const [name, text] of Object.entries(selections)) {
    if (action === 'orderedList' && name === 'list') continue;
    test(`${action} twice on ${name} restores the text`, () => {
      const start = block(text);
      const twice = applyFormat(action, applyFormat(action, start, { url: 'https://example.com/a' }), { url: 'https://example.com/a' });
      assert.deepEqual(twice.lines, start.lines);
    });
  }
}

test('a link takes the target it is given; inside a link the action takes the link away', () => {
  const once = applyFormat('link', block('see «docs» here'), { url: 'https://example.com/a' });
  assert.equal(marked(once), 'see [«docs»](https://example.com/a) here');
  assert.equal(marked(applyFormat('link', block('see [do«»cs](https://e.com) here'))), 'see «docs» here');
});

test('a heading of another level is replaced, bold inside italic is told apart', () => {
  assert.equal(marked(applyFormat('heading2', block('# «title»'))), '## «title»');
  assert.equal(marked(applyFormat('italic', block('**«bold»**'))), '***«bold»***');
  assert.equal(marked(applyFormat('bold', block('***«both»***'))), '*«both»*');
  assert.equal(marked(applyFormat('unorderedList', block('1. «a\n2. b»'))), '- «a\n- b»');
});

test('only a single web or mail address on the clipboard becomes a link target', () => {
  assert.equal(clipboardLinkTarget(' https://example.com/a?b=1 '), 'https://example.com/a?b=1');
  assert.equal(clipboardLinkTarget('mailto:a@b.c'), 'mailto:a@b.c');
  for (const text of ['javascript:alert(1)', 'two words', 'https://a b', '', null, 'example.com']) {
    assert.equal(clipboardLinkTarget(text), '', String(text));
  }
});

test('a table of rows and columns', () => {
  assert.equal(tableMarkdown(2, 3), '|     |     |     |\n| --- | --- | --- |\n|     |     |     |\n|     |     |     |');
});
