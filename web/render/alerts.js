// GitHub-style alerts: a block quote whose first line is [!NOTE], [!TIP], [!IMPORTANT],
// [!WARNING] or [!CAUTION] becomes a titled callout. It stays a block quote, so that
// every copy that keeps quotes keeps the callout; the classes below are what themes
// style (listed in the README), and the WeChat copy turns it into sections
// (publish/alert-sections.js).

// Kind -> title and icon. The icon is a character: it survives every platform's paste.
export const ALERT_KINDS = Object.freeze({
  note: { title: '说明', icon: 'ℹ️' },
  tip: { title: '提示', icon: '💡' },
  important: { title: '重要', icon: '❗' },
  warning: { title: '警告', icon: '⚠️' },
  caution: { title: '注意', icon: '⛔' },
});

const MARKER = /^ {0,3}> ?[ \t]*\[!(note|tip|important|warning|caution)\][ \t]*(?:\n|$)/i;
const QUOTE_LINE = /^ {0,3}> ?/;
// Lines that start a block of their own and so end a lazily continued paragraph.
const BLOCK_START = /^ {0,3}(?:[#>`~|<]|[-*+] |\d{1,9}[.)] |(?:[-*_][ \t]*){3,}$)/;

// The alert's extent in `src` (which starts with its marker line): the quote lines that
// follow, and lines that lazily continue a paragraph of it. Null when `src` is no alert.
export function matchAlert(src) {
  const marker = MARKER.exec(src);
  if (!marker) return null;
  const lines = src.slice(marker[0].length).split('\n');
  const body = [];
  let consumed = marker[0].length;
  let inParagraph = false;
  for (let i = 0; i < lines.length; i += 1) {
    const line = lines[i];
    const last = i === lines.length - 1;
    if (last && line === '') break;
    let text;
    if (QUOTE_LINE.test(line)) {
      text = line.replace(QUOTE_LINE, '');
      inParagraph = text.trim() !== '' && !BLOCK_START.test(text);
    } else if (inParagraph && line.trim() !== '' && !BLOCK_START.test(line)) {
      text = line;
    } else {
      break;
    }
    body.push(text);
    consumed += line.length + (last ? 0 : 1);
  }
  return { kind: marker[1].toLowerCase(), raw: src.slice(0, consumed), body: body.join('\n') };
}

export function alertTitleHtml(kind) {
  const { title, icon } = ALERT_KINDS[kind];
  return `<p class="markdown-alert-title"><span class="markdown-alert-icon">${icon}</span>${title}</p>\n`;
}

// The block extension for marked.
export const alertExtension = {
  name: 'alert',
  level: 'block',
  tokenizer(src) {
    const alert = matchAlert(src);
    if (!alert) return undefined;
    return { type: 'alert', raw: alert.raw, kind: alert.kind, tokens: this.lexer.blockTokens(alert.body, []) };
  },
  renderer(token) {
    return `<blockquote class="markdown-alert markdown-alert-${token.kind}">\n${alertTitleHtml(token.kind)}`
      + `${this.parser.parse(token.tokens)}</blockquote>\n`;
  },
};
