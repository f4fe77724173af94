import { test } from 'node:test';
import assert from 'node:assert/strict';
import { otherPlatformPictureFindings, uploadAll } from '../../web/image-hosts/other-platforms.js';

test('local, embedded and WeChat pictures are flagged for the other platforms', () => {
  const references = [
    { kind: 'image', address: 'assets/a.png', line: 0, ch: 0 },
    { kind: 'image', address: 'https://mmbiz.qpic.cn/x', line: 1, ch: 2 },
    { kind: 'image', address: 'https://cdn.example.com/y.png', line: 2, ch: 0 },
    { kind: 'image', address: 'data:image/png;base64,AA==', line: 3, ch: 0 },
    { kind: 'link', address: 'assets/b.png', line: 4, ch: 0 },
  ];
  const origins = { 'assets/a.png': 'local', 'https://mmbiz.qpic.cn/x': 'wechat', 'https://cdn.example.com/y.png': 'foreign', 'data:image/png;base64,AA==': 'embedded' };
  const findings = otherPlatformPictureFindings(references, (address) => origins[address], 'zhihu');
  assert.deepEqual(findings.map((f) => [f.line, f.message]), [
    [0, '图片在本地，粘贴到知乎后无法显示'],
    [1, '微信图片地址在其他平台无法显示'],
    [3, '内嵌图片粘贴到知乎后可能无法显示'],
  ]);
});

test('uploads run at most four at a time, failures beside the others', async () => {
  let running = 0;
  let most = 0;
  const addresses = Array.from({ length: 10 }, (_, i) => `p${i}`);
  const { uploaded, failures } = await uploadAll(addresses, async (address) => {
    running += 1;
    most = Math.max(most, running);
    await new Promise((resolve) => setTimeout(resolve, 5));
    running -= 1;
    if (address === 'p3') throw new Error('no');
    return `https://h/${address}`;
  });
  assert.equal(most, 4);
  assert.equal(uploaded.size, 9);
  assert.deepEqual(failures.map((f) => f.address), ['p3']);
  let stop = false;
  const stopped = await uploadAll(addresses, async (a) => { stop = true; return a; }, { limit: 1, shouldStop: () => stop });
  assert.equal(stopped.uploaded.size, 1);
});
