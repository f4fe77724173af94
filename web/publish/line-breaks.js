// Receiving editors collapse white space, so line breaks they must keep are carried as
// `br` elements.

// The lines with a `br` between each two; an empty line adds no text.
export function linesWithBreaks(doc, lines) {
  const fragment = doc.createDocumentFragment();
  lines.forEach((line, i) => {
    if (i > 0) fragment.appendChild(doc.createElement('br'));
    if (line) fragment.appendChild(doc.createTextNode(line));
  });
  return fragment;
}

// Sets an element's content to text shown as rendered: each line break becomes a `br`.
export function setRenderedText(element, text) {
  element.textContent = '';
  element.appendChild(linesWithBreaks(element.ownerDocument, text.split(/\r\n|\r|\n/)));
}

// Each text node split at its line feeds, with a `br` for every line feed.
export function lineFeedsToBreaks(element) {
  const walker = element.ownerDocument.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  const texts = [];
  while (walker.nextNode()) texts.push(walker.currentNode);
  for (const text of texts) {
    if (text.data.includes('\n')) text.replaceWith(linesWithBreaks(element.ownerDocument, text.data.split('\n')));
  }
}
