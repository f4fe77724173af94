import { test } from 'node:test';
import assert from 'node:assert/strict';
import { isOnImageCdn } from '../../web/render/image-cdn.js';

const cases = [
  ['https://mmbiz.qpic.cn/mmbiz_png/abc/0?wx_fmt=png', 'https://mmbiz.qpic.cn', true],
  ['https://MMBIZ.qpic.cn/a.png', 'https://mmbiz.qpic.cn', true],
  ['https://mmbiz.qpic.cn:443/a.png', 'https://mmbiz.qpic.cn', true],
  ['https://mmbiz.qpic.cn@127.0.0.1:9/a.png', 'https://mmbiz.qpic.cn', false],
  ['https://user:pw@mmbiz.qpic.cn/a.png', 'https://mmbiz.qpic.cn', false],
  ['https://mmbiz.qpic.cn.example.net/a.png', 'https://mmbiz.qpic.cn', false],
  ['https://mmbiz.qpic.cnx/a.png', 'https://mmbiz.qpic.cn', false],
  ['http://mmbiz.qpic.cn/a.png', 'https://mmbiz.qpic.cn', false],
  ['https://mmbiz.qpic.cn:8443/a.png', 'https://mmbiz.qpic.cn', false],
  ['//mmbiz.qpic.cn/a.png', 'https://mmbiz.qpic.cn', false],
  ['mmbiz.qpic.cn/a.png', 'https://mmbiz.qpic.cn', false],
  ['http://127.0.0.1:8080/x.png', 'http://127.0.0.1:8080', true],
  ['http://127.0.0.1:80800/x.png', 'http://127.0.0.1:8080', false],
  ['https://cdn.example/img/a.png', 'https://cdn.example/img', true],
  ['https://cdn.example/img2/a.png', 'https://cdn.example/img', false],
  ['https://cdn.example/a.png', 'https://cdn.example/img/', false],
  [undefined, 'https://mmbiz.qpic.cn', false],
  ['https://mmbiz.qpic.cn/a.png', 'not a prefix', false],
];

for (const [address, prefix, expected] of cases) {
  test(`${address} on ${prefix}: ${expected}`, () => {
    assert.equal(isOnImageCdn(address, prefix), expected);
  });
}
