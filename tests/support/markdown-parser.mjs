// The preview's Markdown parser, made from the page's own module with the libraries the
// page gives it, for node tests.
import { createRequire } from 'node:module';
import { stringToMap } from '../../web/utils.js';
import { createMarkdownParser } from '../../web/render/markdown.js';

const require = createRequire(import.meta.url);
export const marked = require('marked');
const markedHighlight = require('marked-highlight');
const hljs = require('highlight.js/lib/common');
const frontMatter = require('front-matter');

export function createParser() {
  const state = { postprocessMarkdown: '' };
  const parser = createMarkdownParser({
    Marked: marked.Marked,
    markedHighlight: markedHighlight.markedHighlight,
    hljs,
    frontMatter,
    stringToMap,
    onPostprocess: (text) => {
      state.postprocessMarkdown = text;
    },
  });
  return { parser, state };
}
