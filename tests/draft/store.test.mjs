// What a draft is kept by, and how the dialog names the draft an update replaces.
import test from 'node:test';
import assert from 'node:assert/strict';
import { articleKey, draftNoteText } from '../../web/draft/store.js';

test('an article without a file is kept by its own identity, never by its title', () => {
  assert.equal(articleKey('/notes/a.md', 'id-1'), 'file:/notes/a.md');
  assert.notEqual(articleKey(null, 'id-1'), articleKey(null, 'id-2'));
  assert.equal(articleKey(null, 'id-1'), 'article:id-1');
});

test('the draft to be replaced is named by its title and the time it was saved', () => {
  const savedAt = Date.UTC(2026, 11, 15, 6, 40);
  assert.equal(draftNoteText({ title: '周报', savedAt }, 0), '《周报》（2026-12-15 06:40 保存）');
  assert.equal(draftNoteText({ title: '周报', savedAt }, -480), '《周报》（2026-12-15 14:40 保存）');
  assert.equal(draftNoteText({ title: '', savedAt: 0 }, 0), '《（标题不明）》（时间不明 保存）');
});
