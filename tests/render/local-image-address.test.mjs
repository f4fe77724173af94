// Which file an image address of the article names, and the addresses the pages use
// for it: served by the host, and as a file address in copies.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPageScripts, pageContext } from '../support/page-context.mjs';

const origin = 'tavrin://localhost';
const page = loadPageScripts(['core/stored-keys.js', 'core/local-image-address.js'], pageContext({ location: { origin } }));
const folder = '/home/writer/notes';

test('image addresses and the file each names', () => {
  const cases = [
    // [address as the converter writes it, folder, path; null = not a file, '' = unresolvable]
    ['./assets/figure.png', folder, '/home/writer/notes/assets/figure.png'],
    ['assets/deep/inner.png', folder, '/home/writer/notes/assets/deep/inner.png'],
    ['../img/a.jpg', folder, '/home/writer/img/a.jpg'],
    ['../../../../../../etc/x.png', folder, '/etc/x.png'],
    ['/srv/pictures/a.png', folder, '/srv/pictures/a.png'],
    ['/srv/./pictures/../a.png', null, '/srv/a.png'],
    ['file:///srv/pictures/a.png', null, '/srv/pictures/a.png'],
    ['FILE:///srv/a.png', null, '/srv/a.png'],
    ['file://localhost/srv/a.png', null, '/srv/a.png'],
    ['file://server/share/a.png', folder, null],
    ['file:relative.png', folder, null],
    ['my%20pictures/%E5%9B%BE%201.png', folder, '/home/writer/notes/my pictures/图 1.png'],
    ['100%.png', folder, '/home/writer/notes/100%.png'],
    ['a.png?v=2#top', folder, '/home/writer/notes/a.png'],
    ['./assets/figure.png', null, ''],
    ['figure.png', '', ''],
    ['..', folder, '/home/writer'],
    ['/', folder, ''],
    ['https://mmbiz.qpic.cn/a.png', folder, null],
    ['http://127.0.0.1/a.png', folder, null],
    ['data:image/png;base64,AAAA', folder, null],
    ['blob:tavrin://localhost/1', folder, null],
    ['tavrin://localhost/icon/tavrin.svg', folder, null],
    ['javascript:alert(1)', folder, null],
    ['//cdn.example.com/a.png', folder, null],
    ['#anchor', folder, null],
    ['', folder, null],
    [undefined, folder, null],
  ];
  for (const [address, base, path] of cases) {
    assert.equal(page.localImagePath(address, base), path, `${address} in ${base}`);
  }
});

test('served addresses round-trip every path', () => {
  for (const path of ['/home/w/a.png', '/home/w/my pictures/图 1.png', '/a/100%/#?.png', '/x/a+b&c=d.png']) {
    const url = page.localImageUrl(path, origin);
    assert.ok(url.startsWith(`${origin}/local-image/`), url);
    assert.doesNotMatch(url.slice(origin.length), /[ #?%](?![0-9A-F]{2})/, url);
    assert.equal(page.pathOfLocalImageUrl(url, origin), path);
  }
  assert.equal(page.localImageUrl('/home/w/图 1.png', origin), `${origin}/local-image/home/w/%E5%9B%BE%201.png`);
  assert.equal(page.fileUrlOfPath('/home/w/my pictures/a#1.png'), 'file:///home/w/my%20pictures/a%231.png');
  assert.equal(page.pathOfLocalImageUrl(`${origin}/icon/tavrin.svg`, origin), null);
  assert.equal(page.pathOfLocalImageUrl('https://example.com/local-image/a.png', origin), null);
});

test('any form of a local image is read from where the host serves it', () => {
  page.localStorage.setItem('lastArticleFolder', folder);
  const served = `${origin}/local-image/home/writer/notes/a.png`;
  const cases = [
    [served, served],
    ['file:///home/writer/notes/a.png', served],
    ['/home/writer/notes/a.png', served],
    ['a.png', served],
    ['https://mmbiz.qpic.cn/a.png', null],
  ];
  for (const [address, source] of cases) assert.equal(page.localImageSourceOf(address), source, address);
  page.localStorage.removeItem('lastArticleFolder');
  assert.equal(page.localImageSourceOf('a.png'), null);
});

test('the article folder is kept only as an absolute path', () => {
  page.setArticleFolder('/home/writer/notes');
  assert.equal(page.getArticleFolder(), '/home/writer/notes');
  page.setArticleFolder('relative/folder');
  assert.equal(page.getArticleFolder(), null);
  page.setArticleFolder('/tmp');
  page.setArticleFolder(null);
  assert.equal(page.getArticleFolder(), null);
  assert.equal(page.folderOfPath('/home/writer/notes/a.md'), '/home/writer/notes');
  assert.equal(page.folderOfPath('/a.md'), '/');
  assert.equal(page.folderOfPath('a.md'), null);
});
