// The images of the WeChat copy's HTML and their replacement, and the failure texts.
import test from 'node:test';
import assert from 'node:assert/strict';
import { contentImageSources, replaceContentImages } from '../../web/draft/content.js';
import { PublishError, WechatApiError, failureText, refusedAddress } from '../../web/wechat/errors.js';

const html = '<section data-provider="Tavrin"><p style="a:b">x &gt; y</p>'
  + '<img alt="a > b" src="file:///home/w/a%20b.png" style="width: 10px;">'
  + '<img src="https://x.test/p.jpg?a=1&amp;b=&quot;2&quot;" title=\'q\'>'
  + '<img src="data:image/png;base64,AAAA">'
  + '<img src="file:///home/w/a%20b.png">'
  + '<p>&lt;img src="not-an-image.png"&gt;</p><img alt="no source"></section>';

test('the distinct image addresses, entities decoded, text that looks like a tag left out', () => {
  assert.deepEqual(contentImageSources(html), [
    'file:///home/w/a%20b.png', 'https://x.test/p.jpg?a=1&b="2"', 'data:image/png;base64,AAAA',
  ]);
});

test('replacing the addresses changes nothing else, and an address may repeat', () => {
  const replaced = replaceContentImages(html, new Map([
    ['file:///home/w/a%20b.png', 'https://mmbiz.qpic.cn/1/0?wx_fmt=png&tp=1'],
    ['https://x.test/p.jpg?a=1&b="2"', 'https://mmbiz.qpic.cn/2/0'],
  ]));
  assert.equal(replaced, html
    .replaceAll('src="file:///home/w/a%20b.png"', 'src="https://mmbiz.qpic.cn/1/0?wx_fmt=png&amp;tp=1"')
    .replace('src="https://x.test/p.jpg?a=1&amp;b=&quot;2&quot;"', 'src="https://mmbiz.qpic.cn/2/0"'));
});

test('the address WeChat names when it refuses a computer off the allow-list', () => {
  assert.equal(refusedAddress('invalid ip 203.0.113.9 ipv6 ::ffff:203.0.113.9, not in whitelist rid: 6'), '203.0.113.9');
  assert.equal(refusedAddress('something else'), null);
});

const failures = [
  // [error, the text begins with, and holds]
  [new WechatApiError('/cgi-bin/draft/add', 48001, 'api unauthorized'), '发布失败：这个公众号没有使用草稿箱接口的权限', '（错误码：48001，api unauthorized）'],
  [new WechatApiError('/cgi-bin/draft/add', 45002, 'content size out of limit'), '发布失败：文章正文太长', '错误码：45002'],
  [new WechatApiError('/cgi-bin/draft/add', 45004, 'description size out of limit'), '发布失败：摘要太长', '错误码：45004'],
  [new WechatApiError('/cgi-bin/draft/add', 40007, 'invalid media_id'), '发布失败：公众号找不到所用的素材', '错误码：40007'],
  [new WechatApiError('/cgi-bin/media/uploadimg', 45009, 'reach max api daily quota limit'), '发布失败：今天调用公众号接口的次数已达上限', '错误码：45009'],
  [new WechatApiError('/cgi-bin/media/uploadimg', 40005, 'invalid file type'), '发布失败：图片的格式公众号不接受', '错误码：40005'],
  [new WechatApiError('/cgi-bin/media/uploadimg', 40009, 'invalid image size'), '发布失败：图片太大', '错误码：40009'],
  [new WechatApiError('/cgi-bin/draft/add', 99999, 'new'), '发布失败：公众号拒绝了这次请求。', '错误码：99999，new'],
  // The uploader's token failure carries the code.
  [Object.assign(new Error('获取 Access Token 失败，错误码：40164，invalid ip 198.51.100.4, not in whitelist'),
    { errcode: 40164, errmsg: 'invalid ip 198.51.100.4, not in whitelist' }),
  '发布失败：这台电脑的 IP 地址 198.51.100.4 不在公众号的 IP 白名单中', 'IP白名单'],
  [new PublishError('第 3 行的图片 a.webp 无法读取：HTTP 404'), '发布失败：第 3 行的图片 a.webp 无法读取：HTTP 404', ''],
  ['Error sending request for https://api.test/cgi-bin/draft/add: connection refused', '发布失败：没能和公众号的服务器通信', 'connection refused'],
];

for (const [error, start, holds] of failures) {
  test(`failure text: ${start}`, () => {
    const text = failureText(error);
    assert.ok(text.startsWith(start), text);
    assert.ok(text.includes(holds), text);
  });
}

test('a quoted message passes through the filter that keeps secrets out', () => {
  const text = failureText(new WechatApiError('/x', 40001, 'token SECRET-TOKEN is bad'), (t) => t.replaceAll('SECRET-TOKEN', '***'));
  assert.ok(!text.includes('SECRET-TOKEN') && text.includes('token *** is bad'), text);
});
