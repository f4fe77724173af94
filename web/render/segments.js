// The article is cut into segments at block boundaries where the parser keeps no state
// from one block to the next, and each segment's HTML is cached by its text. Why that
// is exact, given how the parser's block lexer works:
//
// 1. The block lexer decides each top-level block from the remaining text and at most
//    the previous block (an indented code block or a reference definition directly after
//    a paragraph joins it; a single line feed joins whatever came before). So after any
//    block other than a paragraph, lexing the rest of the text alone gives the same
//    blocks as lexing the whole text.
// 2. To decide where a block ends, the lexer looks no further than the first line after
//    it (a list, say, ends when that line is not indented enough). So if lexing
//    `segment + first line of the next segment` alone ends a block exactly at the
//    segment's end, the whole text ends one there too, with the same blocks before it.
// Every cut is checked that way, with the lexer itself; where a check fails, the
// segment simply grows. Reference definitions are collected per segment and merged in
// order (the first definition of a label wins, as in the lexer). Inline lexing carries
// a little state from block to block (inside a raw HTML link or code tag) and depends
// on the definitions; both are part of what a cached segment's HTML is valid for.
//
// createSegmenter({ Lexer, lexerOptions })
//   segmentsOf(text, generation)  the segments of `text`, cached ones marked as used
//                                 by that conversion
//   relex(entry)                  a cached segment's blocks, lexed again
//   evictOlderThan(generation)    forgets the segments no conversion since has used

export function createSegmenter({ Lexer, lexerOptions }) {
  const segmentCache = new Map();
  let generation = 0;
  // The last text cut into segments, with each segment's place in it.
  let lastCut = { text: '', placed: [] };

  // Top-level blocks of `text` lexed alone, with the positions where they end, the
  // reference definitions they hold and the lexer's queue of inline work.
  function lexBlocks(text) {
    const lexer = new Lexer(lexerOptions());
    const top = [];
    let depth = 0;
    const blockTokens = lexer.blockTokens;
    lexer.blockTokens = function nestedAware(...args) {
      depth += 1;
      try {
        return blockTokens.apply(this, args);
      } finally {
        depth -= 1;
      }
    };
    // Definitions consumed at the top level leave no token; their text still counts.
    const topDefinitions = [];
    let joinedBlocks = false;
    const def = lexer.tokenizer.def;
    lexer.tokenizer.def = function trackedDef(src) {
      const token = def.call(this, src);
      if (token && depth === 1) {
        const last = top[top.length - 1];
        if (last && (last.type === 'paragraph' || last.type === 'text')) joinedBlocks = true;
        topDefinitions.push({ before: top.length, length: token.raw.length });
      }
      return token;
    };
    const code = lexer.tokenizer.code;
    lexer.tokenizer.code = function trackedCode(src) {
      const token = code.call(this, src);
      if (token && depth === 1) {
        const last = top[top.length - 1];
        if (last && (last.type === 'paragraph' || last.type === 'text')) joinedBlocks = true;
      }
      return token;
    };
    // Link definitions in lexing order, each with the block it came with.
    const definitions = [];
    const links = Object.create(null);
    lexer.tokens.links = new Proxy(links, {
      set(target, label, value) {
        if (!(label in target)) definitions.push({ label, value, before: top.length, topLevel: depth === 1 });
        target[label] = value;
        return true;
      },
    });
    lexer.blockTokens(text, top);

    // Where each top-level token starts; valid only when no blocks were joined.
    const starts = [];
    let position = 0;
    let nextDefinition = 0;
    for (let index = 0; index <= top.length; index += 1) {
      while (nextDefinition < topDefinitions.length && topDefinitions[nextDefinition].before === index) {
        position += topDefinitions[nextDefinition].length;
        nextDefinition += 1;
      }
      starts.push(position);
      if (index < top.length) position += top[index].raw.length;
    }
    const exact = !joinedBlocks && position === text.length;
    return { top, starts, exact, definitions, queue: lexer.inlineQueue };
  }

  // The blocks of `lexed` before `cut` when the lexer starts afresh at `cut`: a block
  // boundary after a block other than a paragraph, before a block that is not blank.
  function blocksBefore(lexed, cut) {
    if (!lexed.exact) return null;
    const index = lexed.starts.indexOf(cut);
    if (index < 1 || index >= lexed.top.length) return null;
    const previous = lexed.top[index - 1];
    if (previous.type === 'paragraph' || previous.type === 'text') return null;
    if (lexed.top[index].type === 'space') return null;
    return index;
  }

  // Only what belongs to the first `count` top-level blocks.
  function keepBlocks(lexed, count) {
    const top = lexed.top.slice(0, count);
    const targets = new Set();
    collectTokenArrays(top, targets);
    return {
      top,
      queue: lexed.queue.filter((item) => targets.has(item.tokens)),
      definitions: lexed.definitions.filter((d) => d.before < count || (d.topLevel && d.before === count)),
    };
  }

  function collectTokenArrays(tokens, targets) {
    for (const token of tokens) {
      if (Array.isArray(token.tokens)) {
        targets.add(token.tokens);
        collectTokenArrays(token.tokens, targets);
      }
      if (token.type === 'list') collectTokenArrays(token.items, targets);
      if (token.type === 'table') {
        for (const cell of token.header) targets.add(cell.tokens);
        for (const row of token.rows) for (const cell of row) targets.add(cell.tokens);
      }
    }
  }

  // Line starts after a blank line, where a segment may begin.
  function candidateCuts(text) {
    const cuts = [];
    let lineStart = 0;
    let previousBlank = false;
    while (lineStart < text.length) {
      const end = text.indexOf('\n', lineStart);
      const lineEnd = end < 0 ? text.length : end;
      let blank = true;
      for (let at = lineStart; at < lineEnd; at += 1) {
        if (text.charCodeAt(at) !== 32) {
          blank = false;
          break;
        }
      }
      if (previousBlank && !blank && text[lineStart] !== ' ' && lineStart > 0) cuts.push(lineStart);
      previousBlank = blank;
      lineStart = lineEnd + 1;
    }
    return cuts;
  }

  function lineAt(text, start) {
    const end = text.indexOf('\n', start);
    return end < 0 ? text.slice(start) : text.slice(start, end + 1);
  }

  // Marks a segment as used by this conversion, which keeps it in the cache.
  function touch(entry) {
    entry.generation = generation;
    return entry;
  }

  function useEntry(key, make) {
    let entry = segmentCache.get(key);
    if (!entry) {
      entry = make();
      segmentCache.set(key, entry);
    }
    return touch(entry);
  }

  // A segment of the article: its text, the line after it that its check looked at,
  // its definitions, and (until rendered) its freshly lexed blocks.
  function segmentEntry(text, lookahead, isEnd, blocks) {
    return {
      text, lookahead, isEnd, fresh: blocks,
      definitions: blocks.definitions.map(({ label, value }) => ({ label, value })),
      render: null,
    };
  }

  // A cached segment's blocks lexed again: its tokens are not kept once rendered,
  // since rendering changes some of them.
  function relex(entry) {
    const lexed = lexBlocks(entry.text + entry.lookahead);
    return keepBlocks(lexed, entry.isEnd ? lexed.top.length : blocksBefore(lexed, entry.text.length));
  }

  // Length of the text that `a` and `b` share at their start, and at their end (not
  // reaching into the shared start).
  function sharedEnds(a, b) {
    const limit = Math.min(a.length, b.length);
    let head = 0;
    while (head < limit && a.charCodeAt(head) === b.charCodeAt(head)) head += 1;
    let tail = 0;
    while (tail < limit - head && a.charCodeAt(a.length - 1 - tail) === b.charCodeAt(b.length - 1 - tail)) tail += 1;
    return { head, tail };
  }

  // Cuts `text` into checked segments, reusing the checks of earlier conversions.
  //
  // A keystroke changes one place of a long article; the segments around it are those
  // of the last text. Cutting from a start looks only forward: at the segment's own
  // text, the line after it (the candidate cuts and the checks of its blocks are made
  // from these alone). So a segment of the last text that, with the line after it,
  // lies wholly in the unchanged beginning is cut again the same way; and once a cut
  // falls in the unchanged end where the last text had one, every later segment is the
  // last text's, moved.
  function segmentsOf(text, currentGeneration) {
    generation = currentGeneration;
    const last = lastCut;
    const { head, tail } = sharedEnds(last.text, text);
    const shift = text.length - last.text.length;
    const placed = [];
    let start = 0;
    for (const segment of last.placed) {
      if (segment.entry.isEnd || segment.end + segment.entry.lookahead.length > head) break;
      placed.push({ entry: touch(segment.entry), start: segment.start, end: segment.end });
      start = segment.end;
    }
    // Where the last text's segments started, for the unchanged end.
    const lastStarts = new Map();
    for (let index = placed.length; index < last.placed.length; index += 1) {
      if (last.placed[index].start >= last.text.length - tail) lastStarts.set(last.placed[index].start, index);
    }

    const cuts = candidateCuts(text);
    let next = 0; // index into cuts of the first cut after `start`
    while (start < text.length) {
      const sameFrom = start >= text.length - tail ? lastStarts.get(start - shift) : undefined;
      if (sameFrom !== undefined) {
        for (let index = sameFrom; index < last.placed.length; index += 1) {
          const segment = last.placed[index];
          placed.push({ entry: touch(segment.entry), start: segment.start + shift, end: segment.end + shift });
        }
        break;
      }
      while (next < cuts.length && cuts[next] <= start) next += 1;
      let accepted = null;
      let step = 1;
      for (let tryIndex = next; tryIndex < cuts.length; tryIndex += step, step *= 2) {
        const cut = cuts[tryIndex];
        const lookahead = lineAt(text, cut);
        const key = `${text.slice(start, cut)}\u0000${lookahead}`;
        const entry = useEntry(key, () => {
          const lexed = lexBlocks(text.slice(start, cut) + lookahead);
          const count = blocksBefore(lexed, cut - start);
          if (count === null) return { rejected: true };
          return segmentEntry(text.slice(start, cut), lookahead, false, keepBlocks(lexed, count));
        });
        if (!entry.rejected) {
          accepted = { entry, end: cut };
          next = tryIndex + 1;
          break;
        }
      }
      if (!accepted) {
        // The rest of the article, lexed alone, is exactly the end of the whole lexing.
        const rest = text.slice(start);
        const entry = useEntry(`${rest}\u0000\u0000end`, () => {
          const lexed = lexBlocks(rest);
          return segmentEntry(rest, '', true, keepBlocks(lexed, lexed.top.length));
        });
        accepted = { entry, end: text.length };
      }
      placed.push({ entry: accepted.entry, start, end: accepted.end });
      start = accepted.end;
    }
    lastCut = { text, placed };
    return placed.map((segment) => segment.entry);
  }

  function evictOlderThan(oldest) {
    for (const [key, entry] of segmentCache) if (entry.generation < oldest) segmentCache.delete(key);
  }

  return { segmentsOf, relex, evictOlderThan };
}
