// The pace at which failed images are asked for again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRetrySchedule } from '../../web/render/image-retry.js';

test('retries come after the first delay, then twice as late each time, up to the longest', () => {
  const schedule = createRetrySchedule({ firstDelay: 100, maxDelay: 350, maxAddresses: 10 });
  // [time, due]
  const steps = [[0, false], [50, false], [100, true], [250, false], [300, true], [600, false], [650, true], [1000, true]];
  for (const [time, expected] of steps) assert.equal(schedule.due('a', time), expected, `at ${time}`);
  schedule.loaded('a');
  assert.equal(schedule.due('a', 2000), false, 'a loaded address starts afresh');
});

test('only so many failing addresses are followed, the oldest dropped first', () => {
  const schedule = createRetrySchedule({ firstDelay: 100, maxAddresses: 2 });
  for (const address of ['a', 'b', 'c']) schedule.due(address, 0);
  assert.equal(schedule.size(), 2);
  assert.equal(schedule.due('b', 100), true);
  assert.equal(schedule.due('a', 100), false, 'a was dropped and is seen failing anew');
});
