// The deepest brace nesting of style sheet text that holds braces only as blocks.
export function braceDepth(text) {
  let depth = 0;
  let deepest = 0;
  for (const c of text) {
    if (c === '{') deepest = Math.max(deepest, ++depth);
    else if (c === '}') depth = Math.max(0, depth - 1);
  }
  return deepest;
}
