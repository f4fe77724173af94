// Mends a font's ToUnicode map (a CMap's text) as WebKit's PDF printing writes it:
// many CJK ideographs come out as the code points of the CJK radicals that look the
// same (U+2E80–U+2FDF), so searching and copying from the PDF fail. Each such target
// becomes the ideograph Unicode pairs with the radical (`pairs`: radical code point ->
// ideograph code point). A range that reaches a radical is written out code by code.
// Pure, for node.

export const RADICALS_FIRST = 0x2e80;
export const RADICALS_LAST = 0x2fdf;

const isRadical = (code) => code >= RADICALS_FIRST && code <= RADICALS_LAST;

function hex4(code) {
  return code.toString(16).toUpperCase().padStart(4, '0');
}

// A single UTF-16 code unit target that is a radical with a pair, mended; else as given.
function mendTarget(hex, pairs) {
  if (hex.length !== 4) return hex;
  const code = parseInt(hex, 16);
  if (!isRadical(code) || pairs[code] === undefined) return hex;
  const ideograph = pairs[code];
  if (ideograph <= 0xffff) return hex4(ideograph);
  const high = 0xd800 + ((ideograph - 0x10000) >> 10);
  const low = 0xdc00 + ((ideograph - 0x10000) & 0x3ff);
  return hex4(high) + hex4(low);
}

function mendChars(body, pairs) {
  return body.replace(/<([0-9A-Fa-f]+)>(\s*)<([0-9A-Fa-f]+)>/g,
    (all, source, space, target) => `<${source}>${space}<${mendTarget(target.toUpperCase(), pairs)}>`);
}

// Returns { text, mended }: the map's text and how many targets changed.
export function mendTextMap(text, pairs) {
  let mended = 0;
  const count = (before, after) => {
    if (before !== after) mended += 1;
    return after;
  };
  let out = text.replace(/(\d+)\s+beginbfchar([\s\S]*?)endbfchar/g, (all, n, body) => {
    const fixed = mendChars(body, pairs);
    return count(body, fixed) === body ? all : `${n} beginbfchar${fixed}endbfchar`;
  });
  out = out.replace(/(\d+)\s+beginbfrange([\s\S]*?)endbfrange/g, (all, n, body) => {
    const kept = [];
    const chars = [];
    for (const match of body.matchAll(/<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*(<[0-9A-Fa-f]+>|\[[^\]]*\])/g)) {
      const [entry, low, high, target] = match;
      const first = parseInt(low, 16);
      const last = parseInt(high, 16);
      const start = target.startsWith('<') ? parseInt(target.slice(1, -1), 16) : NaN;
      const touches = target.length === 6 && !Number.isNaN(start) &&
        start <= RADICALS_LAST && start + (last - first) >= RADICALS_FIRST;
      if (!touches) {
        kept.push(entry);
        continue;
      }
      for (let code = first; code <= last; code += 1) {
        const dest = hex4(start + code - first);
        chars.push(`<${low.length === 2 ? code.toString(16).toUpperCase().padStart(2, '0') : hex4(code)}> <${mendTarget(dest, pairs)}>`);
      }
      mended += 1;
    }
    if (!chars.length) return all;
    const ranges = kept.length ? `${kept.length} beginbfrange\n${kept.join('\n')}\nendbfrange` : '';
    const singles = [];
    for (let i = 0; i < chars.length; i += 100) {
      const part = chars.slice(i, i + 100);
      singles.push(`${part.length} beginbfchar\n${part.join('\n')}\nendbfchar`);
    }
    return [ranges, ...singles].filter(Boolean).join('\n');
  });
  return { text: out, mended };
}

// Whether a text (as pdftotext gives it) holds any radical code point.
export function hasRadicals(text) {
  return /[\u2e80-\u2fdf]/u.test(text);
}
