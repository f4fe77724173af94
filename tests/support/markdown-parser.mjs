// The preview's Markdown parser, loaded from the page scripts, for node tests.
import { loadPageScripts } from './page-scripts.mjs';

export function createParser() {
  const page = loadPageScripts(['utils.js', 'render/front-matter-bounds.js', 'render/markdown.js']);
  const state = { postprocessMarkdown: '' };
  const parser = page.createMarkdownParser({
    Marked: page.marked.Marked,
    markedHighlight: page.markedHighlight.markedHighlight,
    hljs: page.hljs,
    frontMatter: page.frontMatter,
    stringToMap: page.stringToMap,
    onPostprocess: (text) => {
      state.postprocessMarkdown = text;
    },
  });
  return { page, parser, state };
}
