// What a draft is made of besides its content: the article's title, author, digest,
// original link and cover, read from its front-matter header (the title also from its
// first level-one heading), each against the limit WeChat puts on it. Pure, so node can
// test it.

import { articleTitle, findMarkdownReferences, frontMatterHeader } from '../preflight/references.js';
import { characterCount, statusText, utf8Length } from '../preflight/findings.js';

// WeChat's limits on a draft's fields: characters, except the link, which is bytes.
export const draftLimits = Object.freeze({ title: 32, author: 16, digest: 128, sourceBytes: 1024 });

// The header's plain `key: value` lines, each key's first value (quotes taken off).
// Nested values and lists are not the fields a draft takes, and are left out.
export function frontMatterFields(markdown) {
  const header = frontMatterHeader(markdown);
  const fields = {};
  if (!header.present) return fields;
  const lines = markdown.slice(0, header.end).replace(/\n$/, '').split('\n').slice(1, -1);
  for (const raw of lines) {
    const line = raw.replace(/\r$/, '');
    const match = /^([A-Za-z_][\w-]*)[ \t]*:(?:[ \t]+(.*))?$/.exec(line);
    if (!match || Object.hasOwn(fields, match[1])) continue;
    const value = (match[2] ?? '').replace(/[ \t]+#.*$/, '').trim().replace(/^(["'])(.*)\1$/, '$2').trim();
    fields[match[1]] = value;
  }
  return fields;
}

// The first image the article names, or null.
export function firstImageAddress(markdown) {
  const image = findMarkdownReferences(markdown).find((reference) => reference.kind === 'image');
  return image ? image.address.trim() : null;
}

// { title, author, digest, source, cover, coverFromHeader }: texts ('' when absent),
// cover null when the article names none.
export function draftFields(markdown) {
  const header = frontMatterFields(markdown);
  const title = articleTitle(markdown);
  const cover = header.cover ? header.cover : firstImageAddress(markdown);
  return {
    title: title ? title.text : '',
    author: header.author ?? '',
    digest: header.description ?? '',
    source: header.source ?? '',
    cover: cover || null,
    coverFromHeader: Boolean(header.cover),
  };
}

// How full each field is: { title: {used, limit, unit}, … }.
export function fieldMeasures(fields) {
  return {
    title: { used: characterCount(fields.title), limit: draftLimits.title, unit: '字' },
    author: { used: characterCount(fields.author), limit: draftLimits.author, unit: '字' },
    digest: { used: characterCount(fields.digest), limit: draftLimits.digest, unit: '字' },
    source: { used: utf8Length(fields.source), limit: draftLimits.sourceBytes, unit: '字节' },
  };
}

export const missingCoverText = '文章没有封面：请在开头的 front matter 中写 cover: 图片的路径或网址，或在文章中放一张图片（第一张图片会用作封面）';

// The reasons the fields cannot be sent, each a sentence; empty when they can.
export function fieldProblems(fields) {
  const measures = fieldMeasures(fields);
  const problems = [];
  if (fields.title.trim() === '') {
    problems.push('文章没有标题：请在开头的 front matter 中写 title: 标题，或用一级标题（# 标题）开头');
  }
  const names = { title: '标题', author: '作者', digest: '摘要', source: '原文链接' };
  for (const [key, measure] of Object.entries(measures)) {
    if (measure.used > measure.limit) {
      problems.push(`${names[key]}有 ${measure.used} ${measure.unit}，公众号最多 ${measure.limit} ${measure.unit}`);
    }
  }
  if (!fields.cover) problems.push(missingCoverText);
  return problems;
}

// The pre-flight's findings that matter to a draft sent through the API, from its
// result ({findings, level, figures}): past WeChat's size limits the article is refused,
// so that is an error, with the heavy blocks that cause it; the rest are warnings
// (links readers cannot open, blocks that weigh much while still within the limits).
// Images are uploaded by the publish itself and the title is checked with the fields.
export function draftFindings(result) {
  if (!result) return [];
  const pastLimit = result.level === 'error';
  const kept = [];
  if (pastLimit) {
    kept.push({ kind: 'size', line: 0, ch: 0, level: 'error', message: `文章超过公众号的上限（${statusText(result.figures)}）` });
  }
  for (const finding of result.findings) {
    if (finding.kind.startsWith('image-') || (finding.kind === 'more' && String(finding.of).startsWith('image-'))) continue;
    if (finding.kind === 'title-missing' || finding.kind === 'title-empty') continue;
    kept.push({ ...finding, level: pastLimit && finding.kind.startsWith('size-') ? 'error' : 'warning' });
  }
  return kept;
}
