// Runs the editor's find and replace off the page's thread: a regular expression the
// writer types may take exponential time on a line, and the page ends this worker when
// an answer takes too long (editor/search-runner.js).
//
// In:  { id, kind: 'find', text, source, flags, limit }
//      { id, kind: 'replaceAll', text, source, flags, replacement, regexp }
//      { id, kind: 'replaceOne', text, source, flags, start, end, replacement, regexp }
// Out: { id, result }: { starts, ends, capped } (findMatches), or { change } for the
//      replacements (replaceAllChange, replaceOneChange; null when nothing matched), or
//      { id, error } when the query cannot run; once at start { ready: true }.

import { findMatches, replaceAllChange, replaceOneChange } from './search-query.js';

const kinds = {
  find: ({ text, limit }, query) => {
    const { starts, ends, capped } = findMatches(text, query, limit);
    return { starts: Int32Array.from(starts), ends: Int32Array.from(ends), capped };
  },
  replaceAll: ({ text, replacement, regexp }, query) => ({ change: replaceAllChange(text, query, replacement, regexp) }),
  replaceOne: ({ text, start, end, replacement, regexp }, query) => ({
    change: replaceOneChange(text, query, start, end, replacement, regexp),
  }),
};

self.onmessage = (event) => {
  const request = event.data;
  try {
    const result = kinds[request.kind](request, new RegExp(request.source, request.flags));
    const transfer = result && result.starts ? [result.starts.buffer, result.ends.buffer] : [];
    self.postMessage({ id: request.id, result }, transfer);
  } catch (error) {
    self.postMessage({ id: request.id, error: String(error) });
  }
};

self.postMessage({ ready: true });
