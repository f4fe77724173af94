// WeChat's editor restyles block quotes as its own; an alert (render/alerts.js) travels
// to it as a `section` holding the quote's inline style, attributes and content, once
// the styles are written in. A section has no margins of its own where a quote has the
// engine's (1em above and below, 40px at the sides): they go first in its style, for
// the theme's own to override.
const QUOTE_MARGINS = 'margin: 1em 40px;';
export function alertsToSections(root) {
  for (const quote of Array.from(root.querySelectorAll('blockquote.markdown-alert'))) {
    const section = quote.ownerDocument.createElement('section');
    for (const { name, value } of Array.from(quote.attributes)) section.setAttribute(name, value);
    section.setAttribute('style', `${QUOTE_MARGINS} ${quote.getAttribute('style') || ''}`.trim());
    while (quote.firstChild) section.appendChild(quote.firstChild);
    quote.parentNode.replaceChild(section, quote);
  }
}
