// Pasted HTML (a web page's selection, a document, a WeChat article, spreadsheet cells)
// as Markdown: turndown with its GFM plugin, and rules of ours where they fall short:
//   - code blocks take their language from the classes or data-lang of `pre`/`code`
//     (language-x, lang-x, hljs x, WeChat's code-snippet__x), and keep the lines of
//     code written as one element per line or with `br`;
//   - tables with no heading row (spreadsheets, WeChat) take their first row as the
//     heading; cells keep to one line and escape "|";
//   - scripts, styles, frames, forms and custom elements are dropped; links and images
//     with a script or other unsafe address keep only their text; tracking parameters
//     (utm_*, fbclid, gclid, spm) leave addresses;
//   - lazily loaded pictures (data-src, WeChat's) take their real address; `data:`
//     pictures go through `pictureAddress`, which the page points at its upload;
//   - text that would read as HTML or a formula ("<", "$") is escaped.
// Works on a node of a parsed document; no page state.

const DROPPED = ['script', 'style', 'noscript', 'template', 'iframe', 'frame', 'object', 'embed', 'link', 'meta',
  'title', 'head', 'form', 'input', 'button', 'select', 'textarea', 'canvas', 'audio', 'video'];

const SAFE_LINK = /^(?:https?:|mailto:|tel:|#|\/|\.{0,2}\/|[^:]*$)/i;
const TRACKING = /^(?:utm_[a-z]+|fbclid|gclid|spm)$/i;

export function withoutTracking(address) {
  const query = address.indexOf('?');
  if (query < 0 || !/^https?:/i.test(address)) return address;
  const hash = address.indexOf('#', query);
  const end = hash < 0 ? address.length : hash;
  const kept = address.slice(query + 1, end).split('&').filter((pair) => pair && !TRACKING.test(pair.split('=')[0]));
  return address.slice(0, query) + (kept.length ? `?${kept.join('&')}` : '') + address.slice(end);
}

function languageOf(...nodes) {
  for (const node of nodes) {
    if (!node || !node.getAttribute) continue;
    const data = node.getAttribute('data-lang');
    if (data && /^[\w+#.-]{1,40}$/.test(data)) return data.toLowerCase();
    const classes = (node.getAttribute('class') || '').split(/\s+/);
    for (const name of classes) {
      const match = /^(?:language-|lang-|code-snippet__|highlight-source-)([\w+#.-]{1,40})$/.exec(name);
      if (match) return match[1].toLowerCase();
    }
    if (classes.includes('hljs')) {
      const other = classes.find((name) => name && name !== 'hljs' && /^[\w+#.-]{1,40}$/.test(name));
      if (other) return other.toLowerCase();
    }
  }
  return '';
}

// The code's text: `br` elements and each line element of WeChat's (one `code` per line)
// become line feeds.
function codeText(pre) {
  const codes = Array.from(pre.childNodes).filter((child) => child.nodeName === 'CODE');
  const textOf = (node) => {
    if (node.nodeType === 3) return node.nodeValue;
    if (node.nodeName === 'BR') return '\n';
    return Array.from(node.childNodes).map(textOf).join('');
  };
  const text = codes.length > 1 ? codes.map(textOf).join('\n') : textOf(pre);
  return text.replace(/\u00a0/g, ' ').replace(/\n$/, '');
}

function fenceFor(code) {
  const longest = Math.max(2, ...[...code.matchAll(/`{3,}/g)].map((match) => match[0].length));
  return '`'.repeat(longest + 1);
}

// Tables as turndown's GFM rules want them: no white-space text between rows and cells,
// and a heading row first.
function tidyTables(root) {
  for (const table of Array.from(root.querySelectorAll('table'))) {
    for (const part of [table, ...Array.from(table.querySelectorAll('thead, tbody, tfoot, tr'))]) {
      for (const child of Array.from(part.childNodes)) {
        if (child.nodeType !== 1 && !(child.nodeType === 3 && child.nodeValue.trim() !== '')) child.remove();
        else if (child.nodeName === 'COLGROUP' || child.nodeName === 'COL' || child.nodeName === 'CAPTION') child.remove();
      }
    }
    const first = table.querySelector('tr');
    if (!first) continue;
    const thead = table.querySelector('thead');
    if (thead && !thead.contains(first)) thead.remove();
    for (const cell of Array.from(first.children)) {
      if (cell.nodeName !== 'TD') continue;
      const heading = cell.ownerDocument.createElement('th');
      while (cell.firstChild) heading.appendChild(cell.firstChild);
      cell.parentNode.replaceChild(heading, cell);
    }
  }
}

// Elements that hold nothing for the reader: custom elements (WeChat's profile cards
// and the like) and comments.
function dropClutter(root) {
  const walker = [root];
  while (walker.length > 0) {
    const node = walker.pop();
    for (const child of Array.from(node.childNodes)) {
      if (child.nodeType === 8) child.remove();
      else if (child.nodeType === 1 && child.nodeName.includes('-')) child.remove();
      else if (child.nodeType === 1) walker.push(child);
    }
  }
}

// `TurndownService` and `gfm` are the libraries; `pictureAddress(src)` gives the address
// a `data:` picture takes in the text (the default drops the picture).
export function createHtmlToMarkdown({ TurndownService, gfm, pictureAddress = () => '' }) {
  const service = new TurndownService({
    headingStyle: 'atx', hr: '---', bulletListMarker: '-', codeBlockStyle: 'fenced', emDelimiter: '*',
    strongDelimiter: '**', linkStyle: 'inlined',
  });
  service.use(gfm);
  service.remove(DROPPED);
  const escape = service.escape.bind(service);
  service.escape = (text) => escape(text).replace(/</g, '\\<').replace(/\$/g, '\\$');

  service.addRule('codeBlockWithLanguage', {
    filter: 'pre',
    replacement(content, node) {
      const code = codeText(node);
      const fence = fenceFor(code);
      const inner = node.querySelector('code');
      return `\n\n${fence}${languageOf(node, inner, node.parentNode)}\n${code}\n${fence}\n\n`;
    },
  });
  service.addRule('safeLink', {
    filter: (node) => node.nodeName === 'A',
    replacement(content, node) {
      const href = (node.getAttribute('href') || '').trim();
      if (!href || !SAFE_LINK.test(href) || content.trim() === '') return content;
      const title = node.getAttribute('title');
      const address = withoutTracking(href).replace(/[()\s]/g, (c) => encodeURIComponent(c));
      return `[${content}](${address}${title ? ` "${title.replace(/"/g, '\\"')}"` : ''})`;
    },
  });
  service.addRule('picture', {
    filter: 'img',
    replacement(content, node) {
      const lazy = node.getAttribute('data-src') || '';
      const src = (/^https?:/i.test(lazy) ? lazy : node.getAttribute('src') || '').trim();
      let address = '';
      if (/^https?:\/\//i.test(src)) address = withoutTracking(src);
      else if (/^data:image\/(?:png|jpe?g|gif|bmp|webp);base64,/i.test(src)) address = pictureAddress(src);
      if (!address) return '';
      const alt = (node.getAttribute('alt') || '').replace(/[[\]\n]/g, ' ');
      return `![${alt}](${address.replace(/[()\s]/g, (c) => encodeURIComponent(c))})`;
    },
  });
  // "- item" rather than turndown's "-   item"; nested lists indent by the marker's width.
  service.addRule('listItemTight', {
    filter: 'li',
    replacement(content, node, options) {
      const parent = node.parentNode;
      let prefix = `${options.bulletListMarker} `;
      if (parent.nodeName === 'OL') {
        const start = Number(parent.getAttribute('start')) || 1;
        prefix = `${start + Array.from(parent.children).indexOf(node)}. `;
      }
      const body = content.replace(/^\n+/, '').replace(/\n+$/, '\n').replace(/\n/gm, `\n${' '.repeat(prefix.length)}`);
      return prefix + body + (node.nextSibling && !/\n$/.test(body) ? '\n' : '');
    },
  });
  service.addRule('tableCellOnOneLine', {
    filter: ['th', 'td'],
    replacement(content, node) {
      const index = Array.from(node.parentNode.children).indexOf(node);
      const text = content.replace(/\s*\n+\s*/g, ' ').replace(/\|/g, '\\|').trim();
      return `${index === 0 ? '| ' : ' '}${text} |`;
    },
  });

  service.addRule('strikethroughTwoTildes', {
    filter: ['del', 's', 'strike'],
    replacement: (content) => (content.trim() ? `~~${content}~~` : content),
  });

  return (root) => {
    dropClutter(root);
    tidyTables(root);
    return withoutBlankRuns(service.turndown(root)).trim();
  };
}

// Outside code blocks, lines of white space alone (left by empty paragraphs holding a
// line break) become empty, and runs of empty lines one.
function withoutBlankRuns(markdown) {
  const out = [];
  let fence = null;
  for (const line of markdown.split('\n')) {
    const opening = /^\s*(`{3,}|~{3,})/.exec(line);
    if (fence === null && opening) fence = opening[1];
    else if (fence !== null && opening && opening[1].startsWith(fence[0]) && opening[1].length >= fence.length) fence = null;
    else if (fence === null && line.trim() === '') {
      if (out.length > 0 && out[out.length - 1] === '') continue;
      out.push('');
      continue;
    }
    out.push(line);
  }
  return out.join('\n');
}

// The size above which a paste is taken as plain text instead, with a message: the
// conversion runs on the page's thread and must not hold typing up.
export const HTML_PASTE_LIMIT = 2 * 1024 * 1024;
