// What the pre-flight check says of diagrams: one alone past 200 KB is named whatever the
// article's size, and near the article's limits diagrams are weighed with the other blocks.
import test from 'node:test';
import assert from 'node:assert/strict';
import { diagramFindings, diagramWarningBytes, preflightFindings, wechatLimits } from '../../web/preflight/findings.js';

const block = (kind, bytes, line) => ({ kind, bytes, characters: 0, line, ch: 0 });

test('a diagram alone past 200 KB is named at its fence', () => {
  const cases = [
    { blocks: [], expected: [] },
    { blocks: [block('diagram', diagramWarningBytes, 3)], expected: [] },
    { blocks: [block('diagram', diagramWarningBytes + 1, 3), block('code', 900000, 9)], expected: [[3, '200 KB']] },
    { blocks: [block('diagram', 250000, 3), block('diagram', 10000, 7), block('diagram', 1200000, 12)],
      expected: [[3, '250 KB'], [12, '1.20 MB']] },
  ];
  for (const { blocks, expected } of cases) {
    const found = diagramFindings(blocks);
    assert.deepEqual(found.map((finding) => [finding.line, finding.message.slice('图表占 '.length, finding.message.indexOf('，'))]), expected);
    for (const finding of found) {
      assert.equal(finding.kind, 'diagram-heavy');
      assert.match(finding.message, /^图表占 .+，单个图表超过 200 KB/);
    }
  }
});

test('the findings of an article hold the heavy diagram, and name diagrams among the heaviest blocks', () => {
  const input = (bytes, heavyBlocks) => ({
    references: [], title: { text: 'T', line: 0, ch: 2 }, figures: { characters: 100, bytes }, heavyBlocks, cdnPrefix: '',
  });
  const small = preflightFindings(input(300000, [block('diagram', 260000, 4)]));
  assert.deepEqual(small.map((finding) => finding.kind), ['diagram-heavy']);
  const large = preflightFindings(input(wechatLimits.bytes, [block('diagram', 150000, 4), block('code', 20000, 9)]));
  assert.deepEqual(large.map((finding) => [finding.kind, finding.line]), [['size-diagram', 4]]);
  assert.match(large[0].message, /^图表占 150 KB，使文章HTML接近或超过 1 MB 的上限/);
});
