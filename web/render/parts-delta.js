// The article's HTML in parts changes in a few parts per keystroke, while a long article
// has thousands. The converter sends only what changed since a result the page holds:
// how many parts are kept at each end and the parts between.
//
// partsDelta(previous, next)  -> { count, head, tail, middle }
// applyPartsDelta(previous, delta) -> next, equal part for part to what was diffed

export function partsDelta(previous, next) {
  const limit = Math.min(previous.length, next.length);
  let head = 0;
  while (head < limit && previous[head] === next[head]) head += 1;
  let tail = 0;
  while (tail < limit - head && previous[previous.length - 1 - tail] === next[next.length - 1 - tail]) tail += 1;
  return { count: next.length, head, tail, middle: next.slice(head, next.length - tail) };
}

export function applyPartsDelta(previous, { count, head, tail, middle }) {
  if (head + tail > previous.length || head + middle.length + tail !== count) {
    throw new Error('the changed parts do not fit the parts they were taken from');
  }
  return [...previous.slice(0, head), ...middle, ...previous.slice(previous.length - tail)];
}
