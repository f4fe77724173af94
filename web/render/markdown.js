// Markdown to article HTML: the configured parser. A classic script with no page state:
// the libraries come in as arguments, so the same file serves the preview page and the
// node tests.

import { boundedFieldText } from './front-matter-bounds.js';
import { diagramPlaceholder, isDiagramLanguage } from './diagram-source.js';
import { alertExtension } from './alerts.js';

// Title and description of a YAML header become a level-1 heading and a quote on top.
export function frontMatterToMarkdown(frontMatter, markdown) {
  const { attributes, body } = frontMatter(markdown);
  const fields = attributes !== null && typeof attributes === 'object' ? attributes : {};
  let head = '';
  const title = fieldText(fields.title);
  const description = fieldText(fields.description);
  if (title !== '') head += '# ' + title + '\n\n';
  if (description !== '') head += '> ' + description + '\n\n';
  return head + body;
}

// Empty for an absent field (render/front-matter-bounds.js bounds the rest).
export function fieldText(value) {
  return value === undefined || value === null ? '' : boundedFieldText(value);
}

// A paragraph holding a display formula goes out as written, for the typesetter.
export function isDisplayFormulaParagraph(text) {
  return text.length > 4 && (/\$\$[\s\S]*?\$\$/.test(text) || /\\\[[\s\S]*?\\\]/.test(text));
}

// ![alt](address){width=120 height=80}: an image with an inline style.
export function attributeImageExtension(stringToMap) {
  return {
    name: 'attributeImage',
    level: 'inline',
    start(src) {
      const index = src.indexOf('![');
      return index >= 0 ? index : undefined;
    },
    tokenizer(src) {
      const match = /^!\[([^\]]*)\]\(([^)]+)\)\{(.*?)\}/.exec(src);
      if (!match) return undefined;
      return { type: 'attributeImage', raw: match[0], alt: match[1], href: match[2], attrs: match[3] };
    },
    renderer(token) {
      const style = [...stringToMap(token.attrs)]
        .map(([key, value]) => `${key}:${/^\d+$/.test(value) ? value + 'px' : value}`)
        .join('; ');
      return `<img src="${token.href}" alt="${token.alt}" style="${style}">`;
    },
  };
}

export const articleRenderers = {
  heading({ tokens, depth }) {
    return `<h${depth}><span>${this.parser.parseInline(tokens)}</span></h${depth}>\n`;
  },
  paragraph(token) {
    if (isDisplayFormulaParagraph(token.text)) return token.text + '\n';
    return `<p>${this.parser.parseInline(token.tokens)}</p>\n`;
  },
  // The parser hands over the alt text and title already HTML-escaped; the address
  // stays as written.
  image({ href, title, text }) {
    return `<img src="${href}" alt="${text}" title="${title || text}">`;
  },
  // A diagram fence becomes an empty place holding its source; the preview draws it
  // later, off the conversion. Other fences go on to the highlighting renderer.
  code({ lang, text }) {
    return isDiagramLanguage(lang) ? diagramPlaceholder(text) : false;
  },
};

// Highlights with the named language when highlight.js knows it, else as plain text.
export function highlightCode(hljs, code, language) {
  const known = language && hljs.getLanguage(language) ? language : 'plaintext';
  return hljs.highlight(code, { language: known }).value;
}

// The configured parser. `onPostprocess` receives the Markdown text after the
// front-matter step, at every conversion. `highlight` may be replaced (for a cache).
export function createMarkdownParser({ Marked, markedHighlight, hljs, frontMatter, stringToMap, onPostprocess,
  highlight = (code, language) => highlightCode(hljs, code, language) }) {
  const parser = new Marked();
  parser.use({
    hooks: {
      preprocess(markdown) {
        const text = frontMatterToMarkdown(frontMatter, markdown);
        onPostprocess(text);
        return text;
      },
    },
  });
  // A diagram's source stays as written (the highlighting would escape it).
  parser.use(markedHighlight({ langPrefix: 'hljs language-',
    highlight: (code, language, info) => (isDiagramLanguage(info) ? code : highlight(code, language, info)) }));
  parser.use({ extensions: [attributeImageExtension(stringToMap), alertExtension] });
  parser.use({ renderer: articleRenderers });
  return parser;
}
