// Tables drawn with "+", "-" and "|" for Medium, whose editor has no tables.

// Rows of cell texts to the drawn table. Column count and widths come from the first
// row; widths count UTF-16 code units, so wide (CJK) characters do not line up.
export function asciiTable(rows) {
  if (rows.length === 0) return '';
  const widths = rows[0].map((_, column) =>
    Math.max(...rows.map((row) => (row[column] || '').length)));
  const border = '+' + widths.map((width) => '-'.repeat(width + 2) + '+').join('') + '\n';
  const line = (row) =>
    '| ' + widths.map((width, column) => (row[column] || '').padEnd(width)).join(' | ') + ' |\n';
  const [first, ...rest] = rows;
  return border + line(first) + border + rest.map(line).join('') + border;
}

// Every row of the table, header and body alike, as trimmed cell texts.
export function tableRows(table) {
  return [...table.querySelectorAll('tr')].map((row) =>
    [...row.querySelectorAll('th, td')].map((cell) => cell.textContent.trim()));
}

export function tableToAsciiArt(table) {
  return asciiTable(tableRows(table));
}
