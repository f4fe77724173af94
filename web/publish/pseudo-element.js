// WeChat's editor drops ::before and ::after, so the WeChat copy carries them as real
// elements. This file turns the declarations of one pseudo-element into such an
// element; it reads no page state.

const SVG_UTF8_URL = /data:image\/svg\+xml;utf8,(.*<\/svg>)/;
const SVG_BASE64_URL = /data:image\/svg\+xml;base64,([^"'\)]*)["']?\)/;
const IMAGE_URL = /(?:"|')?(https?[^"'\)]*)(?:"|')?\)/;

// Standard Base64 to UTF-8 text; throws on text that is not Base64.
function decodeBase64Text(base64) {
  const binary = atob(base64);
  const bytes = Uint8Array.from(binary, (ch) => ch.charCodeAt(0));
  return new TextDecoder().decode(bytes);
}

// What the element made of one declaration map holds: a text, or markup in its place,
// then images. Takes out of the map the entries it turns into content: `content`
// (quotes removed, as text) and every value with "url(": an SVG data address becomes
// markup, an http(s) address an image, and any other address is dropped. What stays in the map is the element's inline style.
// Throws when an SVG's percent escapes or Base64 text are broken.
function pseudoElementParts(map) {
  const parts = { text: '', markup: null, images: [], style: '' };
  const content = map.get('content');
  if (content) {
    parts.text = content.replace(/['"]/g, '');
    map.delete('content');
  }
  for (const [property, value] of [...map]) {
    if (!value.includes('url(')) continue;
    // Markup replaces whatever the element held so far: its text and earlier images.
    let match;
    if ((match = SVG_UTF8_URL.exec(value))) {
      parts.markup = decodeURIComponent(match[1]);
      parts.images = [];
    } else if ((match = SVG_BASE64_URL.exec(value))) {
      parts.markup = decodeBase64Text(match[1]);
      parts.images = [];
    } else if ((match = IMAGE_URL.exec(value))) {
      parts.images.push(match[1]);
    }
    map.delete(property);
  }
  parts.style = [...map].map(([property, value]) => `${property}: ${value}`).join('; ');
  return parts;
}

// A `section` standing in for one pseudo-element (a section, not a span, so that it is a
// block of its own unless its style says otherwise).
function buildPseudoSpan(map) {
  const parts = pseudoElementParts(map);
  const element = document.createElement('section');
  element.textContent = parts.text;
  // The markup comes from the theme's own style sheet, not from the article.
  if (parts.markup !== null) element.innerHTML = parts.markup;
  for (const source of parts.images) {
    const image = document.createElement('img');
    image.setAttribute('src', source);
    image.setAttribute('style', 'vertical-align: top;');
    element.appendChild(image);
  }
  if (parts.style) element.setAttribute('style', parts.style);
  return element;
}
