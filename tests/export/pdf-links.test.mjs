import test from 'node:test';
import assert from 'node:assert/strict';
import { MARGIN_PT, PAPERS, linkPlacements, pageBreaks, printArea } from '../../web/export/pdf-links.js';

const block = (top, bottom, extra = {}) => ({ top, bottom, ...extra });

test('the printable area follows the paper', () => {
  assert.ok(printArea('letter').height < printArea('a4').height);
  assert.ok(printArea('letter').width > printArea('a4').width);
  assert.deepEqual(printArea('nonsense'), printArea('a4'));
});

test('page breaks replay the print: whole blocks carried with their headings, text broken at a line', () => {
  const cases = [
    // A block kept whole that crosses the end starts the next page.
    [[block(0, 80), block(80, 130, { whole: true })], { starts: [0, 80], carried: [{ index: 1, gap: 20 }] }],
    // A heading just before it goes along.
    [[block(0, 60), block(60, 80, { heading: true }), block(80, 130, { whole: true })],
      { starts: [0, 60], carried: [{ index: 2, gap: 20 }, { index: 1, gap: 40 }] }],
    // Text breaks before the line crossing the end.
    [[block(0, 150, { lines: [{ top: 0, bottom: 40 }, { top: 40, bottom: 80 }, { top: 80, bottom: 120 }, { top: 120, bottom: 150 }] })],
      { starts: [0, 80], carried: [] }],
    // A whole block taller than a page is cut where it must be.
    [[block(0, 250, { whole: true })], { starts: [0, 100, 200], carried: [] }],
  ];
  for (const [blocks, expected] of cases) assert.deepEqual(pageBreaks(blocks, 100), expected, JSON.stringify(blocks));
});

test('a link is placed on its page in PDF points', () => {
  const [first, second] = linkPlacements([
    { href: 'https://a.test/', top: 10, bottom: 30, left: 0, right: 100 },
    { href: 'https://b.test/', top: 510, bottom: 530, left: 50, right: 60 },
  ], [0, 500], 'a4');
  assert.equal(first.page, 0);
  assert.equal(second.page, 1);
  assert.equal(first.rect[0], MARGIN_PT);
  assert.ok(Math.abs(second.rect[3] - (PAPERS.a4.height - MARGIN_PT - 8)) < 1e-9);
  assert.ok(first.rect[1] < first.rect[3] && first.rect[0] < first.rect[2]);
});
