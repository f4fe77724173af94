// The export formats, one table: the platform whose look each takes (null: the one
// the run names, WeChat by default), the extension of its output, and how its output
// is made from the rendered preview. The platforms' formats are exactly what "复制"
// puts on the clipboard; the standalone page is made from the WeChat copy.
//
// `produce(preview, article)` resolves with text or bytes; `article` is
// { markdown, title, embedWebPictures, paper }.

import { copyTargetOf } from '../publish/copy-targets.js';
import { standaloneHtml } from './standalone-html.js';
import { pdfExport } from './pdf.js';

const copyOf = (platform) => (preview) => preview[copyTargetOf(platform).converter]();

export const exportFormats = Object.freeze({
  html: { platform: null, extension: '.html', produce: standaloneHtml },
  pdf: { platform: null, extension: '.pdf', produce: pdfExport },
  'wechat-html': { platform: 'gzh', extension: '.wechat.html', produce: copyOf('gzh') },
  'toutiao-html': { platform: 'toutiao', extension: '.toutiao.html', produce: copyOf('toutiao') },
  'zhihu-html': { platform: 'zhihu', extension: '.zhihu.html', produce: copyOf('zhihu') },
  'medium-html': { platform: 'medium', extension: '.medium.html', produce: copyOf('medium') },
  'juejin-md': { platform: 'juejin', extension: '.juejin.md', produce: copyOf('juejin') },
});

export function exportFormat(name) {
  return Object.hasOwn(exportFormats, name) ? exportFormats[name] : null;
}
