// The changed parts of a conversion, sent alone, give back the whole list of parts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { applyPartsDelta, partsDelta } from '../../web/render/parts-delta.js';

test('applying the delta gives the new parts for edits anywhere', () => {
  const base = ['<h1>a</h1>', '<p>b</p>', '<p>c</p>', '<p>b</p>', '<p>e</p>'];
  const cases = [
    ['unchanged', base],
    ['one part changed in the middle', ['<h1>a</h1>', '<p>b</p>', '<p>cx</p>', '<p>b</p>', '<p>e</p>']],
    ['first changed', ['<h1>x</h1>', ...base.slice(1)]],
    ['last changed', [...base.slice(0, 4), '<p>x</p>']],
    ['a part inserted', [...base.slice(0, 2), '<p>new</p>', ...base.slice(2)]],
    ['parts removed', [base[0], base[4]]],
    // Equal parts on both sides of the change must not be counted twice.
    ['repeated part removed', ['<h1>a</h1>', '<p>b</p>', '<p>e</p>']],
    ['all removed', []],
    ['from nothing', []],
  ];
  for (const [name, next] of cases) {
    const previous = name === 'from nothing' ? [] : base;
    const delta = partsDelta(previous, next);
    // Arrays made in the page scripts' own context: compare their items.
    assert.deepEqual([...applyPartsDelta(previous, delta)], next, name);
    assert.ok(delta.middle.length <= next.length, name);
  }
  assert.deepEqual([...partsDelta(base, base).middle], []);
  assert.deepEqual([...partsDelta(base, [...base.slice(0, 2), '<p>cx</p>', ...base.slice(3)]).middle], ['<p>cx</p>']);
});

test('a delta applied to other parts than it was taken from is refused', () => {
  const delta = partsDelta(['a', 'b', 'c'], ['a', 'x', 'c']);
  assert.throws(() => applyPartsDelta(['a'], delta), /do not fit/);
});
