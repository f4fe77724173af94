import test from 'node:test';
import assert from 'node:assert/strict';
import { asciiTable } from '../../web/publish/ascii-table.js';

const cases = [
  {
    name: 'header and one body row',
    rows: [['Name', 'Qty'], ['apple', '3']],
    expected: '+-------+-----+\n| Name  | Qty |\n+-------+-----+\n| apple | 3   |\n+-------+-----+\n',
  },
  {
    name: 'header only ends with two border lines',
    rows: [['a', 'bb']],
    expected: '+---+----+\n| a | bb |\n+---+----+\n+---+----+\n',
  },
  {
    name: 'no rows',
    rows: [],
    expected: '',
  },
  {
    name: 'missing cells count as empty, extra cells are cut',
    rows: [['x', 'y'], ['1'], ['1', '2', '3']],
    expected: '+---+---+\n| x | y |\n+---+---+\n| 1 |   |\n| 1 | 2 |\n+---+---+\n',
  },
  {
    name: 'empty header cell keeps a column of width zero',
    rows: [['', 'b'], ['', 'c']],
    expected: '+--+---+\n|  | b |\n+--+---+\n|  | c |\n+--+---+\n',
  },
  {
    name: 'widths count code units, not display width',
    rows: [['名字'], ['ab']],
    expected: '+----+\n| 名字 |\n+----+\n| ab |\n+----+\n',
  },
];

for (const { name, rows, expected } of cases) {
  test(`asciiTable: ${name}`, () => assert.equal(asciiTable(rows), expected));
}
