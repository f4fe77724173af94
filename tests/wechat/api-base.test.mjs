// The API base: https, or http on this computer's loopback only; what WeChat gave is kept
// per base, so that a changed base never receives the token or addresses of another.
import test from 'node:test';
import assert from 'node:assert/strict';
import { defaultWechatApiBase, wechatAccountKey, wechatApiBaseProblem } from '../../web/wechat/api-base.js';

test('bases that may carry the token', () => {
  for (const base of ['https://api.weixin.qq.com', 'https://proxy.example.com/wx', 'http://127.0.0.1:8080', 'http://localhost:9', 'http://[::1]:80']) {
    assert.equal(wechatApiBaseProblem(base), null, base);
  }
  for (const base of ['http://api.weixin.qq.com', 'http://10.0.0.2', 'http://127.0.0.1.evil.com', 'ftp://127.0.0.1', 'not a url']) {
    assert.ok(wechatApiBaseProblem(base), base);
  }
});

test('what WeChat gave is kept per API base', () => {
  assert.equal(wechatAccountKey('wx1', defaultWechatApiBase), 'wx1');
  assert.notEqual(wechatAccountKey('wx1', 'https://proxy.example.com'), wechatAccountKey('wx1', defaultWechatApiBase));
});
