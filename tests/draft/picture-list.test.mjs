// The dialog's list of pictures: where each comes from and which are marked.
import test from 'node:test';
import assert from 'node:assert/strict';
import { hidesContent, isInsideFolder, pictureMarks, pictureOrigin } from '../../web/draft/picture-list.js';

const folder = '/home/w/notes';

test('where a picture comes from, and its marks', () => {
  for (const [address, kind, marks] of [
    ['pic.png', 'file', []],
    ['sub/pic.png', 'file', []],
    ['file:///home/w/notes/a.png', 'file', []],
    ['../secret/key.png', 'file', ['outside']],
    ['file:///home/w/.ssh/id.png', 'file', ['outside']],
    ['/etc/passwd', 'file', ['outside']],
    ['https://example.com/a.png', 'web', ['web']],
    ['//example.com/a.png', 'web', ['web']],
    ['data:image/png;base64,AA==', 'embedded', []],
  ]) {
    const origin = pictureOrigin(address, folder);
    assert.equal(origin.kind, kind, address);
    assert.deepEqual(pictureMarks(origin, folder, false), marks, address);
  }
  assert.deepEqual(pictureMarks(pictureOrigin('pic.png', folder), folder, true), ['hidden']);
  assert.deepEqual(pictureMarks(pictureOrigin('pic.png', ''), '', false), ['outside']);
  assert.equal(isInsideFolder('/home/w/notes-other/a.png', folder), false);
});

test('styles and attributes that keep a picture out of sight', () => {
  for (const style of ['display:none', 'display: none !important', 'visibility:hidden', 'opacity:0', 'opacity: 0.0',
    'width:1px;height:1px', 'width:0', 'max-height:0px', 'position:absolute;left:-9999px', 'clip-path: inset(50%)']) {
    assert.equal(hidesContent(style), true, style);
  }
  assert.equal(hidesContent('', { hidden: true }), true);
  assert.equal(hidesContent('', { width: '1', height: '1' }), true);
  for (const style of ['', 'display:block', 'opacity:0.8', 'width:100%', 'width:320px;height:auto', 'position:relative;left:-4px']) {
    assert.equal(hidesContent(style), false, style);
  }
});
