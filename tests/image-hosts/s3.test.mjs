import { test } from 'node:test';
import assert from 'node:assert/strict';
import { S3_PROVIDERS, objectAddress, providerEndpoint, publicAddress, storageErrorText } from '../../web/image-hosts/s3.js';

test('objects are addressed path-style or by virtual host', () => {
  const base = { endpoint: 'https://s3.us-east-1.amazonaws.com', bucket: 'pics' };
  assert.equal(objectAddress({ ...base, pathStyle: false }, 'a/b.png'), 'https://pics.s3.us-east-1.amazonaws.com/a/b.png');
  assert.equal(objectAddress({ ...base, pathStyle: true }, 'a/b.png'), 'https://s3.us-east-1.amazonaws.com/pics/a/b.png');
  assert.equal(objectAddress({ endpoint: 'http://127.0.0.1:9000/', bucket: 'b', pathStyle: true }, 'k.png'), 'http://127.0.0.1:9000/b/k.png');
  assert.equal(publicAddress({ ...base, publicBase: 'https://cdn.example.com/' }, 'k.png'), 'https://cdn.example.com/k.png');
  assert.equal(publicAddress({ ...base, publicBase: '' }, 'k.png'), 'https://pics.s3.us-east-1.amazonaws.com/k.png');
  assert.throws(() => objectAddress({ endpoint: 'https://x', bucket: '' }, 'k'), /未填写 Bucket/);
});

test('every provider has an endpoint pattern and region', () => {
  assert.deepEqual(S3_PROVIDERS.map((p) => p.label), ['AWS S3', 'Cloudflare R2', 'MinIO', '阿里云 OSS', '腾讯云 COS', '七牛云 Kodo', '其他']);
  assert.equal(providerEndpoint('oss', 'cn-beijing'), 'https://oss-cn-beijing.aliyuncs.com');
  assert.equal(providerEndpoint('cos', ''), 'https://cos.ap-guangzhou.myqcloud.com');
});

test("storage errors read S3's XML Code and Message", () => {
  const xml = '<?xml version="1.0"?><Error><Code>SignatureDoesNotMatch</Code><Message>The request signature we calculated does not match</Message></Error>';
  assert.equal(storageErrorText(403, xml), 'SignatureDoesNotMatch: The request signature we calculated does not match');
  assert.equal(storageErrorText(502, '<html>bad gateway</html>'), 'HTTP 502');
  assert.equal(storageErrorText(404, undefined), 'HTTP 404');
});
