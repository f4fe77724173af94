import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readImageHostChoice, saveImageHostChoice } from '../../web/image-hosts/choice.js';
import { gitBlobSha, githubPublicAddress, repositoryParts } from '../../web/image-hosts/github.js';
import { folderNameOf, linkPath } from '../../web/image-hosts/local.js';
import { checkedAddress, uploadFailure } from '../../web/image-hosts/upload.js';

function storage(entries = {}) {
  const map = new Map(Object.entries(entries));
  return { getItem: (key) => (map.has(key) ? map.get(key) : null), setItem: (key, value) => map.set(key, value) };
}

test('a fresh writer saves pictures beside the article; one who set up WeChat keeps it', () => {
  assert.equal(readImageHostChoice(storage()).kind, 'local');
  assert.equal(readImageHostChoice(storage()).localFolder, 'assets');
  assert.equal(readImageHostChoice(storage({ customImageHosts: '[]' })).kind, 'gzh');
  assert.equal(readImageHostChoice(storage({ imageHostChoice: '{not json' })).kind, 'local');
  const kept = storage();
  saveImageHostChoice({ ...readImageHostChoice(kept), kind: 's3', s3: { bucket: 'b' } }, kept);
  const read = readImageHostChoice(kept);
  assert.equal(read.kind, 's3');
  assert.equal(read.s3.bucket, 'b');
  assert.equal(read.s3.pathTemplate, 'images/{yyyy}/{mm}/{hash}.{ext}');
});

test('local links are relative and encoded; bad folder names fall back to assets', () => {
  assert.equal(linkPath('my pics/ab.png'), 'my%20pics/ab.png');
  assert.equal(folderNameOf({ localFolder: '../x' }), 'assets');
  assert.equal(folderNameOf({ localFolder: ' img ' }), 'img');
});

test('GitHub addresses and blob names', async () => {
  assert.equal(await gitBlobSha(new Uint8Array()), 'e69de29bb2d1d6434b8b29ae775ad8c2e48c5391');
  assert.throws(() => repositoryParts('no-slash'), /owner\/name/);
  const settings = { repository: 'me/pics', branch: 'main' };
  assert.equal(githubPublicAddress({ ...settings, access: 'raw' }, 'a.png'), 'https://raw.githubusercontent.com/me/pics/main/a.png');
  assert.equal(githubPublicAddress({ ...settings, access: 'jsdelivr' }, 'a.png'), 'https://cdn.jsdelivr.net/gh/me/pics@main/a.png');
  assert.equal(githubPublicAddress({ ...settings, access: 'custom', customBase: 'https://img.me/' }, 'a.png'), 'https://img.me/a.png');
});

test('answers are checked before they reach the Markdown, failures say 上传失败：', () => {
  assert.equal(checkedAddress('http://127.0.0.1:9/b/k.png'), 'http://127.0.0.1:9/b/k.png');
  for (const bad of ['javascript:alert(1)', 'https://x/a.png)\n[x](y)', 'https://x/<img>', '']) {
    assert.throws(() => checkedAddress(bad), /图床返回的不是可用的图片地址/, bad);
  }
  assert.equal(uploadFailure(new Error('SignatureDoesNotMatch: x')).message, '上传失败：SignatureDoesNotMatch: x');
  assert.equal(uploadFailure(new Error('上传失败：y')).message, '上传失败：y');
});
