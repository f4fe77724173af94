// Footnotes of the preview: a numbered marker after every link and the list of links
// at the end of the article.

export function footnoteSpan(className, ...children) {
  const span = document.createElement('span');
  span.className = className;
  span.append(...children);
  return span;
}

export function italicText(text) {
  const italic = document.createElement('i');
  italic.textContent = text;
  return italic;
}

// What the footnotes added, taken out again before the article is patched, so that
// it is again the article of its text alone.
let footnoteNodes = [];

export function removeFootnotes() {
  for (const node of footnoteNodes) node.remove();
  footnoteNodes = [];
}

export function addFootnotes() {
  const links = [...document.querySelectorAll('a[href]')];
  const notes = links.map((link, index) => {
    const marker = document.createElement('sup');
    marker.className = 'footnote';
    marker.textContent = `[${index + 1}]`;
    link.after(marker);
    footnoteNodes.push(marker);
    return { number: index + 1, text: link.textContent, href: link.getAttribute('href') };
  });
  const article = document.getElementById('tavrin');
  if (notes.length === 0 || !article) return;

  const heading = document.createElement('h3');
  heading.textContent = '引用链接';
  const list = document.createElement('section');
  list.id = 'footnotes';
  for (const note of notes) {
    const paragraph = document.createElement('p');
    const text = note.text === note.href
      ? footnoteSpan('footnote-txt', italicText(note.href))
      : footnoteSpan('footnote-txt', `${note.text}: `, italicText(note.href));
    paragraph.append(footnoteSpan('footnote-num', `[${note.number}]`), text);
    list.append(paragraph);
  }
  article.append(heading, list);
  footnoteNodes.push(heading, list);
}
