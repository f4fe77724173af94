// Medium's editor keeps little: no tables, no nested lists, no highlighting, and it
// splits a code block at an empty line. These steps reshape a detached copy of the
// article into what it keeps; none reads page state.

import { tableToAsciiArt } from './ascii-table.js';
import { flattenFormulas, formulaAsSource } from './formulas.js';
import { setRenderedText } from './line-breaks.js';

// Quote paragraphs become their plain text and two line breaks.
export function flattenQuoteParagraphs(root) {
  for (const paragraph of root.querySelectorAll('blockquote p')) {
    const span = root.ownerDocument.createElement('span');
    setRenderedText(span, paragraph.textContent + '\n\n');
    paragraph.replaceWith(span);
  }
}

export function unwrapElement(element) {
  element.replaceWith(...element.childNodes);
}

// Code blocks lose their highlighting and empty lines and name their language.
export function convertCodeBlocksForMedium(root) {
  for (const pre of root.querySelectorAll('pre')) {
    pre.setAttribute('data-code-block-lang', 'none');
    const code = pre.querySelector('code');
    if (code) {
      const language = [...code.classList].find((name) => name.startsWith('language-'));
      if (language && language.length > 'language-'.length) {
        pre.setAttribute('data-code-block-lang', language.slice('language-'.length));
      }
      for (const span of code.querySelectorAll('span')) unwrapElement(span);
      code.normalize();
      const walker = root.ownerDocument.createTreeWalker(code, NodeFilter.SHOW_TEXT);
      while (walker.nextNode()) walker.currentNode.data = walker.currentNode.data.replace(/\n+/g, '\n');
    }
    pre.setAttribute('data-code-block-mode', '2');
  }
}

// Tables become code blocks holding the table drawn in ASCII.
export function convertTablesToAscii(root) {
  for (const table of root.querySelectorAll('table')) {
    const doc = root.ownerDocument;
    const pre = doc.createElement('pre');
    const code = doc.createElement('code');
    setRenderedText(code, tableToAsciiArt(table));
    pre.appendChild(code);
    pre.setAttribute('data-code-block-lang', 'none');
    pre.setAttribute('data-code-block-mode', '2');
    table.replaceWith(pre);
  }
}

// Replaces a list (after the lists inside it, deepest first) by its items' markup, each
// item opened by a line break and "- ". Works on serialised markup, where the article's
// own text is escaped, so no text of the article is read as markup.
export function transformUl(list) {
  for (const inner of list.querySelectorAll('ul')) {
    if (list.contains(inner)) transformUl(inner);
  }
  const markup = [...list.children]
    .map((item) => item.outerHTML)
    .join(' ')
    .split('<li>').join('<br>\n- ')
    .split('</li>').join('');
  list.outerHTML = markup;
}

// Lists inside lists are flattened into the items of the outermost list.
export function flattenNestedLists(root) {
  for (const list of root.querySelectorAll('ul ul')) {
    if (root.contains(list)) transformUl(list);
  }
}

export function convertForMedium(copy) {
  flattenQuoteParagraphs(copy);
  convertCodeBlocksForMedium(copy);
  convertTablesToAscii(copy);
  flattenNestedLists(copy);
  flattenFormulas(copy, formulaAsSource);
}
