import { test } from 'node:test';
import assert from 'node:assert/strict';
import { expandPathTemplate, extensionOfType, pictureOf, sha256Hex, shortMessage } from '../../web/image-hosts/picture.js';

test('a picture is named by the SHA-256 of its bytes and its type', async () => {
  assert.equal(await sha256Hex(new Uint8Array()), 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855');
  const picture = await pictureOf(new TextEncoder().encode('abc'), 'image/PNG');
  assert.deepEqual([picture.type, picture.extension, picture.hash.slice(0, 12)], ['image/png', 'png', 'ba7816bf8f01']);
  assert.equal(extensionOfType('image/jpeg'), 'jpg');
  await assert.rejects(pictureOf(new Uint8Array(), 'text/html'), /不支持的图片类型：text\/html/);
});

test('path templates fill in the date and hash and keep keys plain', () => {
  const picture = { hash: 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad', extension: 'png' };
  const date = new Date(2026, 0, 5);
  const cases = [
    ['images/{yyyy}/{mm}/{hash}.{ext}', 'images/2026/01/ba7816bf8f01.png'],
    ['{yyyy}{mm}{dd}/{fullhash}.{ext}', `20260105/${picture.hash}.png`],
    ['../../etc/{hash}.{ext}', 'etc/ba7816bf8f01.png'],
    ['a b/图/{hash}.{ext}', 'a-b/-/ba7816bf8f01.png'],
    ['/{unknown}/{hash}.{ext}', '-unknown-/ba7816bf8f01.png'],
  ];
  for (const [template, key] of cases) assert.equal(expandPathTemplate(template, picture, date), key, template);
  assert.throws(() => expandPathTemplate('//', picture, date), /路径模板为空/);
});

test('messages quoted from a host are cut short', () => {
  assert.equal(shortMessage(' x '), 'x');
  assert.equal(shortMessage('y'.repeat(400)).length, 301);
});
