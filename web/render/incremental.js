// Incremental conversion: the same HTML as the configured parser's parse(), byte for
// byte, but lexing, highlighting and rendering only the blocks that changed since the
// previous conversions. The article is cut into segments (render/segments.js, which says
// why the cut is exact), and each segment's HTML is cached by its text together with
// what its inline lexing depends on.

import { createMarkdownParser } from './markdown.js';
import { createSegmenter } from './segments.js';

export function createIncrementalConverter({ parser, Lexer, Parser }) {
  const highlightCache = new Map();
  let generation = 0;
  let lastLinksKey = '';

  function lexerOptions() {
    // Each lexer gets its own tokenizer instance (the lexer installs one into the
    // options it is given).
    return { ...parser.defaults, tokenizer: null };
  }
  const segmenter = createSegmenter({ Lexer, lexerOptions });

  // What a segment's inline lexing depends on besides its own text: the definitions
  // (for a segment that may refer to one) and the inline lexer's state. Compared field
  // by field: a long article has thousands of segments.
  function inlineContext(entry, linksKey, state) {
    if (entry.usesLinks === undefined) entry.usesLinks = entry.text.includes('[');
    return { linksKey: entry.usesLinks ? linksKey : '', inLink: state.inLink, inRawBlock: state.inRawBlock };
  }

  function sameContext(a, b) {
    return a.linksKey === b.linksKey && a.inLink === b.inLink && a.inRawBlock === b.inRawBlock;
  }

  // The configured walk (code highlighting), with highlighted code cached per language
  // word and code.
  function highlightWalker(token) {
    const walk = parser.defaults.walkTokens;
    if (token.type !== 'code') {
      walk.call(parser, token);
      return;
    }
    const key = `${token.lang}\u0000${token.text}`;
    const cached = highlightCache.get(key);
    if (cached) {
      cached.generation = generation;
      token.text = cached.text;
      token.escaped = cached.escaped;
      return;
    }
    walk.call(parser, token);
    highlightCache.set(key, { text: token.text, escaped: token.escaped, generation });
  }

  // HTML of one segment from its blocks: highlighting, inline content (continuing the
  // inline lexer's `state`), rendering.
  function renderSegment(blocks, links, state) {
    if (parser.defaults.walkTokens) parser.walkTokens(blocks.top, highlightWalker);
    const inlineLexer = new Lexer(lexerOptions());
    inlineLexer.tokens.links = links;
    inlineLexer.state = state;
    for (const item of blocks.queue) inlineLexer.inlineTokens(item.src, item.tokens);
    return new Parser({ ...parser.defaults }).parse(blocks.top);
  }

  function linksOf(segments) {
    const links = Object.create(null);
    let key = '';
    for (const entry of segments) {
      for (const { label, value } of entry.definitions) {
        if (label in links) continue;
        links[label] = value;
        key += `${label}\u0001${value.href}\u0001${value.title}\u0002`;
      }
    }
    return { links, key };
  }

  function evictUnused() {
    const oldest = generation - 8;
    segmenter.evictOlderThan(oldest);
    for (const [key, entry] of highlightCache) if (entry.generation < oldest) highlightCache.delete(key);
  }

  // The article's HTML in parts, one per segment, in order; throws where parse() throws
  // (an invalid YAML header).
  function convertParts(markdown) {
    generation += 1;
    const preprocessed = parser.defaults.hooks.preprocess(markdown);
    // Both steps scan the whole text; most articles need neither.
    const lineEnds = preprocessed.includes('\r') ? preprocessed.replace(/\r\n|\r/g, '\n') : preprocessed;
    const hasTabs = lineEnds.includes('\t');
    const text = hasTabs
      ? lineEnds.replace(/^( *)(\t+)/gm, (_, leading, tabs) => leading + '    '.repeat(tabs.length))
      : lineEnds;
    // Lexing expands leading tabs once more; only where that changes nothing may the
    // expanded text be cut into segments.
    if (hasTabs && /^ *\t/m.test(text)) return [parseWhole(preprocessed)];

    const segments = segmenter.segmentsOf(text, generation);
    const { links, key } = linksOf(segments);
    // The same definitions as last time: the very same string, which compares at once.
    const linksKey = key === lastLinksKey ? lastLinksKey : key;
    lastLinksKey = linksKey;
    const state = { inLink: false, inRawBlock: false, top: true };
    const parts = [];
    for (const entry of segments) {
      const context = inlineContext(entry, linksKey, state);
      if (!entry.render || !sameContext(entry.render.context, context)) {
        const blocks = entry.fresh || segmenter.relex(entry);
        entry.fresh = null;
        const segmentHtml = renderSegment(blocks, links, state);
        entry.render = { context, html: segmentHtml, endState: { inLink: state.inLink, inRawBlock: state.inRawBlock } };
      }
      state.inLink = entry.render.endState.inLink;
      state.inRawBlock = entry.render.endState.inRawBlock;
      parts.push(entry.render.html);
    }
    if (generation % 8 === 0) evictUnused();
    return parts;
  }

  // The article's HTML.
  function convert(markdown) {
    return convertParts(markdown).join('');
  }

  function parseWhole(preprocessed) {
    const lexer = new Lexer(lexerOptions());
    const tokens = lexer.lex(preprocessed);
    if (parser.defaults.walkTokens) parser.walkTokens(tokens, highlightWalker);
    return new Parser({ ...parser.defaults }).parse(tokens);
  }

  return { convert, convertParts };
}

// The configured parser and its incremental converter, from the page libraries.
export function createArticleConverters({ marked, markedHighlight, hljs, frontMatter, stringToMap, onPostprocess }) {
  const parser = createMarkdownParser({
    Marked: marked.Marked, markedHighlight: markedHighlight.markedHighlight, hljs, frontMatter, stringToMap, onPostprocess,
  });
  return { parser, incremental: createIncrementalConverter({ parser, Lexer: marked.Lexer, Parser: marked.Parser }) };
}
