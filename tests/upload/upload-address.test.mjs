// The image host's answer on its way into the Markdown: what is refused, and how an
// accepted address is written so that it stays one image address.
import test from 'node:test';
import assert from 'node:assert/strict';
import { createParser } from '../support/markdown-parser.mjs';
import { markdownImageAddress } from '../../web/core/upload-address.js';

const { parser } = createParser();

const refused = [
  // [what, answer, part of the message]
  ['a link and raw HTML after the address',
    'http://evil.test/x.png)\n\n[click](http://evil.test/phish)\n\n<img src=x onerror=alert(1)>', '空白'],
  ['a javascript: address', 'javascript:alert(1)', '不是 http 或 https'],
  ['a javascript: address in capitals', 'JavaScript:alert(1)//http://x', '不是 http 或 https'],
  ['a data: address', 'data:image/svg+xml,<svg onload=alert(1)>', '<'],
  ['a file: address', 'file:///etc/passwd', '不是 http 或 https'],
  ['a relative address', '/cgi-bin/x.png', '不是 http 或 https'],
  ['a protocol-relative address', '//evil.test/x.png', '不是 http 或 https'],
  ['a quote that would end the attribute', 'https://a.test/x.png" onerror="alert(1)', '空白'],
  ['a quote without spaces', 'https://a.test/x.png"onerror="alert(1)', '<'],
  ['an angle bracket', 'https://a.test/<script>', '<'],
  ['a tab', 'https://a.test/x\t.png', '空白'],
  ['a carriage return', 'https://a.test/x.png\r', '空白'],
  ['a NUL', 'https://a.test/x\u0000.png', '控制字符'],
  ['DEL', 'https://a.test/x\u007f.png', '控制字符'],
  ['a C1 control', 'https://a.test/x\u0085.png', '控制字符'],
  ['a no-break space', 'https://a.test/x\u00a0.png', '空白'],
  ['an ideographic space', 'https://a.test/x\u3000.png', '空白'],
  ['a line separator', 'https://a.test/x\u2028.png', '空白'],
  ['a leading space', ' https://a.test/x.png', '空白'],
  ['no host', 'https://', '无法解析'],
  ['an empty scheme part', 'http:x.png', '不是 http 或 https'],
  ['an over-long address', `https://a.test/${'a'.repeat(3000)}`, '超过 2048 个字符'],
  ['a number', 42, '不是文本'],
  ['an object', { url: 'https://a.test/' }, '不是文本'],
  ['null', null, '不是文本'],
];

for (const [what, answer, part] of refused) {
  test(`refused: ${what}`, () => {
    assert.throws(() => markdownImageAddress(answer), (error) => {
      assert.match(error.message, /^上传失败，图床返回的图片地址/);
      assert.ok(error.message.includes(part), error.message);
      assert.ok(!/[\n\r]/.test(error.message), 'the message is one line');
      assert.ok(error.message.length < 400, 'the message quotes a bounded part');
      return true;
    });
  });
}

const accepted = [
  // [what, answer, written]
  ['a WeChat address on http', 'http://mmbiz.qpic.cn/mmbiz_png/abc/0?wx_fmt=png', 'https://mmbiz.qpic.cn/mmbiz_png/abc/0?wx_fmt=png'],
  ['https kept; a later http:// in the query left alone', 'https://mmbiz.qpic.cn/a?from=http://x', 'https://mmbiz.qpic.cn/a?from=http://x'],
  ['a scheme in capitals', 'HTTP://mmbiz.qpic.cn/a', 'https://mmbiz.qpic.cn/a'],
  ['parentheses', 'https://a.test/x_(1).png', 'https://a.test/x_%281%29.png'],
  ['an unbalanced closing parenthesis', 'https://a.test/x.png)![](https://evil.test/y', 'https://a.test/x.png%29!%5B%5D%28https://evil.test/y'],
  ['backslash, backtick, braces, dollars, pipe, caret',
    'https://a.test/a\\b`c{d}$e$f|g^h', 'https://a.test/a%5Cb%60c%7Bd%7D%24e%24f%7Cg%5Eh'],
  ['non-ASCII', 'https://a.test/图片.png', 'https://a.test/%E5%9B%BE%E7%89%87.png'],
  ['percent escapes kept as they are', 'https://a.test/a%20b%29.png', 'https://a.test/a%20b%29.png'],
  ['an IPv6 host keeps its brackets', 'http://[::1]:8080/[x].png', 'https://[::1]:8080/%5Bx%5D.png'],
  ['a port, user and fragment', 'https://u@a.test:8443/x.png#f', 'https://u@a.test:8443/x.png#f'],
];

for (const [what, answer, written] of accepted) {
  test(`accepted: ${what}`, () => assert.equal(markdownImageAddress(answer), written));
}

// Whatever is accepted, the preview's parser reads exactly one image from it and nothing
// else, in a paragraph, with attributes and in a table cell alike.
const hostile = [
  'https://a.test/x.png)\u005b\u005dx',
  'https://a.test/x.png)[click](https://evil.test)',
  'https://a.test/x.png){width=1;onerror=alert(1)}',
  'https://a.test/`code`x.png',
  'https://a.test/$$x$$.png',
  'https://a.test/a|b.png',
  'https://a.test/a\\)b.png',
  'https://a.test/a&quot;b.png',
];

for (const answer of hostile) {
  test(`Markdown reads one image from ${JSON.stringify(answer)}`, () => {
    const address = markdownImageAddress(answer);
    for (const markdown of [`a ![](${address}) b`, `| h |\n| - |\n| ![](${address}) |`, `![](${address}){width=9}`,
      `x\n\n![](${address})\n\ny`]) {
      const html = parser.parse(markdown);
      const images = [...html.matchAll(/<img\b[^>]*>/g)];
      assert.equal(images.length, 1, html);
      assert.ok(images[0][0].includes(`src="${address}"`), html);
      assert.equal(/<a\b|<code|\sonerror\s*=/.test(html), false, html);
    }
  });
}
