// `tavrin --export wechat-html` writes, byte for byte, what "复制" puts on the
// clipboard for the same article and theme.

import test, { after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { binary, launch, waitFor } from '../support/program.mjs';
import { waitForPreview } from '../support/preview-driver.mjs';

const text = [
  '---',
  'title: 导出测试',
  '---',
  '',
  '## 第一节',
  '',
  'Inline $x^2$ formula and a [link](https://example.com).',
  '',
  '```js',
  'let a = 1;',
  '```',
  '',
  '| a | b |',
  '|---|---|',
  '| 1 | 2 |',
  '',
].join('\n');

const work = fs.mkdtempSync(path.join(process.env.TAVRIN_E2E_ARTIFACTS || os.tmpdir(), 'export-copy-'));
after(() => fs.rmSync(work, { recursive: true, force: true }));

test('wechat-html is byte for byte what "复制" puts on the clipboard', async () => {
  const plain = path.join(work, 'plain.md');
  fs.writeFileSync(plain, text);
  const app = await launch();
  let clipboard;
  try {
    await waitForPreview(app.driver);
    await app.driver.executeScript(`
      window.rendersBefore = document.getElementById('rightFrame').contentWindow.renderCount();
      document.getElementById('leftFrame').contentWindow.setContent(arguments[0]);`, text);
    await waitFor(() => app.driver.executeScript(`
      const preview = document.getElementById('rightFrame').contentWindow;
      return preview.renderCount() > window.rendersBefore && !preview.isRendering();`), 30000, 'the article');
    await app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      onCopy(document.getElementById('copyButton')).then(() => done(null), (error) => done(String(error)));`);
    clipboard = app.clipboard('text/html');
  } finally {
    await app.quit();
  }
  // The same profile, so the same stored theme and code-block settings.
  const run = spawnSync(binary, ['--export', 'wechat-html', plain], {
    env: { ...process.env, ...app.xdg, NO_AT_BRIDGE: '1' }, encoding: 'utf8', timeout: 120000,
  });
  assert.equal(run.status, 0, run.stderr);
  assert.equal(fs.readFileSync(path.join(work, 'plain.wechat.html'), 'utf8'), clipboard);
});
