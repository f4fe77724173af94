// What the WeChat pre-flight check concludes from an article: the size figures of the
// copy against WeChat's limits, and the findings, each with its place in the Markdown.
// Pure functions of their input, so node can test them.

import { isOnImageCdn } from '../render/image-cdn.js';
import { runSteps } from './steps.js';
import { darkContrastMessage } from './dark-contrast.js';

// WeChat refuses an article of more than 20,000 characters or of 1 MB of HTML. The byte
// limit is taken as 1,000,000 bytes, the lower reading of "1 MB", so the writer is
// warned before WeChat refuses.
export const wechatLimits = Object.freeze({ characters: 20000, bytes: 1000000 });
export const preflightWarningShare = 0.9;

export const utf8Encoder = new TextEncoder();

// Bytes of the text in UTF-8 (a lone surrogate counts as the replacement character's three).
export function utf8Length(text) {
  return utf8Encoder.encode(text).length;
}

// Characters as the writer counts them: code points, not UTF-16 units.
export function characterCount(text) {
  let count = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code >= 0xd800 && code <= 0xdbff && i + 1 < text.length) {
      const low = text.charCodeAt(i + 1);
      if (low >= 0xdc00 && low <= 0xdfff) i++;
    }
    count++;
  }
  return count;
}

// Characters of text between two yields of the measuring steps below.
export const measureSlice = 65536;

// utf8Length as steps (steps.js), a slice of the text at a time.
export function* utf8LengthSteps(text) {
  let bytes = 0;
  for (let start = 0; start < text.length;) {
    let end = Math.min(text.length, start + measureSlice);
    // A surrogate pair stays whole.
    const last = text.charCodeAt(end - 1);
    if (end < text.length && last >= 0xd800 && last <= 0xdbff) end++;
    bytes += utf8Length(text.slice(start, end));
    start = end;
    yield;
  }
  return bytes;
}

// A character reference as the serialiser writes them, which the text holds as one character.
export const characterReference = /&(?:#\d+|#x[0-9a-f]+|[a-z][a-z0-9]*);/gi;

// The end of the tag that starts at `open`: past its ">", skipping quoted attribute values.
// `quotes` remembers the next quote found, so that a long stretch without one is searched
// once, not once for every tag in front of it.
export function afterTag(html, open, quotes) {
  let at = open + 1;
  for (;;) {
    const close = html.indexOf('>', at);
    if (quotes.next !== -1 && quotes.next < at) quotes.next = html.indexOf('"', at);
    const quote = quotes.next;
    if (close === -1) return html.length;
    if (quote === -1 || close < quote) return close + 1;
    const closingQuote = html.indexOf('"', quote + 1);
    if (closingQuote === -1) return html.length;
    at = closingQuote + 1;
  }
}

// The characters of the text of serialised HTML, as its parse's text content counts them,
// for a copy too long to parse in one step: the text between tags, comments left out,
// each character reference one character. Text inside style elements counts as written
// (the copy holds no raw-text element with markup in it).
export function* htmlTextCharacterSteps(html) {
  let count = 0;
  let at = 0;
  let lastYield = 0;
  const quotes = { next: html.indexOf('"') };
  while (at < html.length) {
    const open = html.indexOf('<', at);
    const end = open === -1 ? html.length : open;
    if (end > at) count += characterCount(html.slice(at, end).replace(characterReference, '&'));
    if (open === -1) break;
    if (html.startsWith('<!--', open)) {
      const close = html.indexOf('-->', open + 4);
      at = close === -1 ? html.length : close + 3;
    } else {
      at = afterTag(html, open, quotes);
    }
    if (at - lastYield >= measureSlice) {
      lastYield = at;
      yield;
    }
  }
  return count;
}

// 'ok', 'warning' (past 90% of a limit) or 'error' (past a limit).
export function sizeLevel(figures) {
  const share = Math.max(figures.characters / wechatLimits.characters, figures.bytes / wechatLimits.bytes);
  if (share > 1) return 'error';
  if (share > preflightWarningShare) return 'warning';
  return 'ok';
}

export function formatBytes(bytes) {
  if (bytes < 1000) return `${bytes} B`;
  if (bytes < 1000000) return `${(bytes / 1000).toFixed(bytes < 10000 ? 1 : 0)} KB`;
  return `${(bytes / 1000000).toFixed(2)} MB`;
}

// The compact status text: "12,345 / 20,000 字 · 356 KB / 1 MB", or with "至少" before
// the bytes when they are a lower bound (figures.atLeast).
export function statusText(figures) {
  const count = (n) => n.toLocaleString('en-US');
  const bytes = (figures.atLeast ? '至少 ' : '') + formatBytes(figures.bytes);
  return `${count(figures.characters)} / ${count(wechatLimits.characters)} 字 · ${bytes} / 1 MB`;
}

// Where an image lives, as far as a paste into WeChat is concerned: 'wechat' (on the
// image CDN, kept), 'foreign' (another web host, fetched again by WeChat if at all),
// 'local' (a file of this computer), 'embedded' (data: or blob:, never uploaded).
export function imageOrigin(address, cdnPrefix) {
  const text = address.trim();
  // The preview's own test of the CDN, over https or its plain http twin.
  if (cdnPrefix && [cdnPrefix, cdnPrefix.replace(/^https:/i, 'http:')].some((prefix) => isOnImageCdn(text, prefix))) {
    return 'wechat';
  }
  const scheme = /^([a-z][a-z0-9+.-]*):/i.exec(text);
  if (!scheme) return text.startsWith('//') ? 'foreign' : 'local';
  const name = scheme[1].toLowerCase();
  if (name === 'http' || name === 'https') return 'foreign';
  if (name === 'data' || name === 'blob') return 'embedded';
  return 'local';
}

export function isWechatArticleLink(address) {
  return /^https?:\/\/mp\.weixin\.qq\.com(?:[/?#]|$)/i.test(address.trim());
}

// A very large article may hold a hundred thousand links: the first findings of each kind
// are listed, and one more entry says how many were left out and where the first of them is.
export const findingsPerKind = 100;

export const unlistedKindNames = {
  'image-local': '本地图片',
  'image-foreign': '不在微信图床的图片',
  'image-embedded': '内嵌图片',
  'link-external': '读者打不开的链接',
  'link-anchor': '页内锚点链接',
};

// How many findings there are, counting those an entry of the kind 'more' stands for.
export function findingTotal(findings) {
  let total = 0;
  for (const finding of findings) total += finding.kind === 'more' ? finding.count : 1;
  return total;
}

// The findings of an article: [{kind, line, ch, message}], in the article's order (at
// most `findingsPerKind` of a kind, then for each kind cut short an entry {kind: 'more',
// of, count} at the first one left out), then the title and size findings.
// `references` come from findMarkdownReferences, `title` from articleTitle ({text, line,
// ch} or null); `heavyBlocks` are the formulas and code blocks of the copy with their
// sizes and places ({kind: 'formula' | 'code' | 'diagram', bytes, characters, line, ch}).
export function preflightFindings(input) {
  return runSteps(preflightFindingSteps(input));
}

// References looked at between two yields.
export const findingSlice = 1000;

// preflightFindings as steps (steps.js).
// `darkContrast`: texts the dark mode leaves too faint (dark-contrast.js), with places.
export function* preflightFindingSteps({ references, title, figures, heavyBlocks = [], cdnPrefix, footnotes, darkContrast = [] }) {
  const findings = [];
  const counts = new Map();
  const firstUnlisted = new Map();
  const add = (kind, place, make) => {
    const count = (counts.get(kind) ?? 0) + 1;
    counts.set(kind, count);
    if (count <= findingsPerKind) findings.push({ kind, ...place, ...make() });
    else if (count === findingsPerKind + 1) firstUnlisted.set(kind, place);
  };
  for (let i = 0; i < references.length; i++) {
    if (i % findingSlice === findingSlice - 1) yield;
    const reference = references[i];
    const place = { line: reference.line, ch: reference.ch };
    if (reference.kind === 'image') {
      const origin = imageOrigin(reference.address, cdnPrefix);
      const messages = {
        local: `本地图片不会随粘贴进入公众号，请先上传：${reference.address}`,
        foreign: `图片不在微信图床，粘贴后可能丢失：${reference.address}`,
        embedded: '内嵌图片（data:/blob:）不会随粘贴进入公众号，请先上传',
      };
      if (origin !== 'wechat') add(`image-${origin}`, place, () => ({ address: reference.address, message: messages[origin] }));
    } else if (!isWechatArticleLink(reference.address)) {
      const anchor = reference.address.trim().startsWith('#');
      const remedy = footnotes ? '' : '；可打开“脚注”，把链接列在文末';
      add(anchor ? 'link-anchor' : 'link-external', place, () => ({
        address: reference.address,
        message: anchor
          ? `页内锚点链接在公众号中无法使用：${reference.address}`
          : `公众号文章中只能点击 mp.weixin.qq.com 的链接，读者打不开：${reference.address}${remedy}`,
      }));
    }
  }
  for (const [kind, place] of firstUnlisted) {
    const count = counts.get(kind) - findingsPerKind;
    findings.push({
      kind: 'more', of: kind, count, ...place,
      message: `另有 ${count} 处${unlistedKindNames[kind]}未列出，第一处在这里`,
    });
  }

  if (!title) {
    findings.push({ kind: 'title-missing', line: 0, ch: 0, message: '文章没有标题：可在开头的 front matter 中写 title: 标题' });
  } else if (title.text === '') {
    findings.push({ kind: 'title-empty', line: title.line, ch: title.ch, message: '文章标题为空' });
  }

  for (const problem of darkContrast) {
    findings.push({ kind: 'dark-contrast', line: problem.line, ch: problem.ch, message: darkContrastMessage(problem) });
  }
  findings.push(...diagramFindings(heavyBlocks));
  findings.push(...sizeFindings(figures, heavyBlocks));
  return findings;
}

// A diagram whose copy alone weighs more than this is worth drawing more simply: WeChat's
// editor slows down on a large SVG, and it takes a fifth of the article's limit.
export const diagramWarningBytes = 200000;

export function diagramFindings(heavyBlocks) {
  return heavyBlocks.filter((block) => block.kind === 'diagram' && block.bytes > diagramWarningBytes).map((block) => ({
    kind: 'diagram-heavy',
    line: block.line,
    ch: block.ch,
    message: `图表占 ${formatBytes(block.bytes)}，单个图表超过 200 KB，粘贴到公众号可能很慢或失败；可拆成几个小图表`,
  }));
}

// Past 90% of a limit, the formulas and code blocks that weigh most, heaviest first,
// as many as it takes to come back under 90% (at most ten).
export function sizeFindings(figures, heavyBlocks) {
  const findings = [];
  const measures = [
    { key: 'bytes', limit: wechatLimits.bytes, show: formatBytes, what: 'HTML', cap: '1 MB' },
    { key: 'characters', limit: wechatLimits.characters, show: (n) => `${n} 字`, what: '字数', cap: '20,000 字' },
  ];
  const listed = new Set();
  for (const measure of measures) {
    let excess = figures[measure.key] - measure.limit * preflightWarningShare;
    if (excess <= 0) continue;
    const heavy = heavyBlocks.filter((block) => block[measure.key] > 0 && !listed.has(block))
      .sort((a, b) => b[measure.key] - a[measure.key]);
    for (const block of heavy.slice(0, 10)) {
      if (excess <= 0) break;
      excess -= block[measure.key];
      listed.add(block);
      const name = { formula: '公式', code: '代码块', diagram: '图表' }[block.kind];
      findings.push({
        kind: `size-${block.kind}`,
        line: block.line,
        ch: block.ch,
        message: `${name}占 ${measure.show(block[measure.key])}，使文章${measure.what}接近或超过 ${measure.cap} 的上限`,
      });
    }
  }
  return findings;
}
