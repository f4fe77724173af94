// Each fixtures/<name>.md rendered by the preview's parser must give fixtures/<name>.html.
// Regenerate a fixture by deleting its .html and running with UPDATE_FIXTURES=1, then
// read the new file before committing it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { root } from '../support/page-modules.mjs';
import { createParser } from '../support/markdown-parser.mjs';

const dir = path.join(root, 'tests/render/fixtures');
const { parser } = createParser();

for (const file of fs.readdirSync(dir).filter((f) => f.endsWith('.md')).sort()) {
  const name = file.slice(0, -3);
  test(`fixture ${name}`, () => {
    const html = parser.parse(fs.readFileSync(path.join(dir, file), 'utf8'));
    const expectedPath = path.join(dir, `${name}.html`);
    if (!fs.existsSync(expectedPath) && process.env.UPDATE_FIXTURES) fs.writeFileSync(expectedPath, html);
    assert.equal(html, fs.readFileSync(expectedPath, 'utf8'));
  });
}
