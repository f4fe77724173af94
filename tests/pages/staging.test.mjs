// The staging lays libraries into folders that also hold files of ours; it must refuse
// to put a library file in the place of one of ours, whatever the list of libraries says.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { writeLibraryFile } from '../../scripts/stage-assets.mjs';

test('a library file is written beside our files, never over one', () => {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), 'tavrin-staging-'));
  try {
    const ours = new Set(['csstree/handler.js', 'codemirror/theme/juejin.min.css', 'micromodal/micromodal.css']);
    for (const assetPath of ours) {
      assert.throws(() => writeLibraryFile(out, ours, assetPath, 'library'), /would overwrite web\//, assetPath);
      assert.equal(fs.existsSync(path.join(out, assetPath)), false);
    }
    writeLibraryFile(out, ours, 'vendor/csstree/csstree.js', 'library');
    assert.equal(fs.readFileSync(path.join(out, 'vendor/csstree/csstree.js'), 'utf8'), 'library');
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
});
