// "格式化文档": the Markdown reprinted by prettier's Markdown printer (list markers, table
// alignment by display width, blank lines), taken only when the article renders exactly
// as before. Pure: prettier, its plugins and the article's conversion are handed in.

export const FORMAT_REFUSED = '格式化会改变文章的显示，未做改动';

// The rendered article as the reader sees it: outside preformatted blocks a run of
// white space shows as one space, so runs compare as one.
export function shownHtml(html) {
  return html.split(/(<pre\b[\s\S]*?<\/pre>)/).map((part, index) => (index % 2 ? part : part.replace(/\s+/g, ' '))).join('');
}

// Completes with { text } (the text to take, maybe the same) or { refused }.
export async function formatMarkdown(text, { prettier, plugins, render }) {
  const formatted = await prettier.format(text, { parser: 'markdown', plugins, proseWrap: 'preserve' });
  if (formatted === text) return { text };
  // The header is the writer's own text: prettier's reprint of it is not taken.
  const header = /^(?:\ufeff)?---\r?\n[\s\S]*?\r?\n(?:---|\.\.\.)[ \t]*(?:\r?\n|$)/;
  const headerBefore = header.exec(text);
  const headerAfter = header.exec(formatted);
  const result = headerBefore && headerAfter ? headerBefore[0] + formatted.slice(headerAfter[0].length) : formatted;
  let same;
  try {
    same = shownHtml(render(result)) === shownHtml(render(text));
  } catch {
    same = false;
  }
  return same ? { text: result } : { refused: FORMAT_REFUSED };
}
