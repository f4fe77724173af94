// Formats the Markdown editor's document off its thread (format-document.js), comparing
// the article's conversion before and after with the preview's own parser.
//
// In:  { id, text }
// Out: { id, text } | { id, refused } | { id, error }

import * as prettier from '../vendor/prettier/standalone.mjs';
import markdownPlugin from '../vendor/prettier/markdown.mjs';
import * as marked from '../vendor/marked/marked.esm.js';
import * as markedHighlight from '../vendor/marked/marked-highlight.esm.js';
import hljs from '../vendor/highlight/highlight.esm.js';
import { stringToMap } from '../utils.js';
import { createMarkdownParser } from '../render/markdown.js';
import { formatMarkdown } from './format-document.js';

const parser = import('../vendor/marked/front-matter+esm.js').then(({ default: frontMatter }) => createMarkdownParser({
  Marked: marked.Marked, markedHighlight: markedHighlight.markedHighlight, hljs, frontMatter, stringToMap,
  onPostprocess: () => undefined,
}));

self.onmessage = async (event) => {
  const { id, text } = event.data;
  try {
    const ready = await parser;
    self.postMessage({ id, ...(await formatMarkdown(text, {
      prettier, plugins: [markdownPlugin], render: (markdown) => ready.parse(markdown),
    })) });
  } catch (error) {
    self.postMessage({ id, error: String(error && error.message ? error.message : error) });
  }
};
