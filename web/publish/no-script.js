// What the program puts on the clipboard carries no script of any kind: an article may
// hold raw HTML (script elements, event handlers, javascript: links) and a theme may hold
// SVG markup, and whatever editor the copy is pasted into must not run any of it.
// `removeScripts` cleans a detached copy in place; the predicates are pure.

// Elements that run script or embed a page that may: removed with their content (SVG
// names as written, since selectors match them by case). `base` would re-aim every
// relative address, `meta` can refresh to another address, and the SVG animation
// elements can set an address to a script one while they run.
export const SCRIPT_ELEMENTS = [
  'script', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'portal', 'base', 'meta',
  'animate', 'animateMotion', 'animateTransform', 'set', 'discard', 'handler', 'listener',
];

// Schemes whose addresses run script when followed or loaded.
export const SCRIPT_SCHEMES = ['javascript:', 'vbscript:', 'livescript:', 'mocha:'];

// Attributes that hold an address. A data: address in one of them is a document that
// may hold script, except as an image's source (an image never runs script).
export const ADDRESS_ATTRIBUTES = new Set([
  'href', 'xlink:href', 'src', 'srcset', 'action', 'formaction', 'data', 'poster', 'background',
  'cite', 'longdesc', 'lowsrc', 'dynsrc', 'usemap', 'codebase', 'manifest', 'ping', 'icon', 'xml:base',
]);

// An address as the engine reads its scheme: white space and control characters, which
// the engine skips (also inside "java\tscript:"), taken out; lower case.
export function normalisedAddress(value) {
  return String(value).replace(/[\u0000-\u0020\u007f-\u009f]/g, '').toLowerCase();
}

export function isScriptAddress(value, { imageSource = false } = {}) {
  // Every address that matters names a scheme; most attribute values (formula paths) do not.
  if (!String(value).includes(':')) return false;
  const address = normalisedAddress(value);
  if (SCRIPT_SCHEMES.some((scheme) => address.startsWith(scheme))) return true;
  return !imageSource && address.startsWith('data:');
}

// A style value that could reach script: a script address in url(), or the old
// expression() form. Most style texts hold none of the words at all.
export function holdsScriptAddress(value) {
  if (!/script|mocha|expression|\\/i.test(value)) return false;
  const text = normalisedAddress(value).replace(/\\/g, '');
  return SCRIPT_SCHEMES.some((scheme) => text.includes(scheme)) || text.includes('expression(');
}

export function isImageSourceAttribute(element, name) {
  const tag = element.localName.toLowerCase();
  return (name === 'src' || name === 'srcset') && (tag === 'img' || tag === 'source');
}

// Attributes whose value is looked at, besides the address attributes: the style, and
// the addresses that the copy's own steps may put back as a source.
export const CHECKED_VALUES = new Set(['style', 'data-src', 'data-local-src', 'content', 'values', 'to', 'from', 'by']);

// Whether the attribute must go: event handlers, srcdoc (a whole page), script addresses
// in any attribute that holds an address, data: addresses where they are not an image's
// source, and styles that hold a script address. Other attributes (formula paths,
// classes, sizes) are never read as addresses by the engine and are left unread.
// Attribute names are lower case here: the parser writes them so.
export function isScriptAttribute(element, name) {
  const first = name.charCodeAt(0);
  if ((first === 111 || first === 79) && /^on/i.test(name)) return true;
  if (name === 'srcdoc') return true;
  const local = name.slice(name.indexOf(':') + 1);
  if (ADDRESS_ATTRIBUTES.has(name) || ADDRESS_ATTRIBUTES.has(local)) {
    return isScriptAddress(element.getAttribute(name), { imageSource: isImageSourceAttribute(element, name) });
  }
  if (!CHECKED_VALUES.has(name)) return false;
  const value = element.getAttribute(name);
  if (name === 'style') return holdsScriptAddress(value);
  return isScriptAddress(value, { imageSource: true }) || holdsScriptAddress(value);
}

export const SCRIPT_ELEMENT_QUERY = SCRIPT_ELEMENTS.join(',');

// Elements whose text the copy's HTML carries as it is, unescaped. A parser that reads
// the copy differently from the one that built the preview (a paste with scripting off
// reads noscript as markup; a style that the preview's parser put outside MathML may be
// read inside it and hold elements) would take markup in such a text for elements, which
// were never cleaned. Such an element goes when its text holds a tag's opening.
export const RAW_TEXT_QUERY = 'style,xmp,noembed,noframes,noscript,plaintext';

// Template contents are not in the tree the walk visits, and are never shown.
export const UNSEEN_CONTENT_QUERY = 'template';

// Event handlers inside formulas: the typesetter writes none, so only a container written
// by hand in the article holds any. An XPath query finds them without reading every
// attribute of every part of every formula.
export const FORMULA_HANDLERS_XPATH = './/*[local-name()="mjx-container"]//*'
  + '[@*[starts-with(translate(local-name(), "ON", "on"), "on")]]';

// Inside formulas the typesetter writes no event handlers; the addresses and styles that
// it takes from the TeX (\href, \style) are what may carry script there.
export const FORMULA_PARTS_QUERY = [...ADDRESS_ATTRIBUTES, ...CHECKED_VALUES]
  .map((name) => `mjx-container [${name.replace(':', '\\:')}]`).join(',');

export function removeScriptAttributes(element) {
  const names = element.getAttributeNames();
  for (let i = 0; i < names.length; i++) {
    if (isScriptAttribute(element, names[i])) element.removeAttribute(names[i]);
  }
}

// Removes from the copy (and the copy's root) every script element and attribute.
// Attributes are read by name, and values only where they matter; the many parts of
// formulas are looked at only where they carry an address or a style. Reading every
// attribute of every part costs more than the rest of a long article's conversion.
export function removeScripts(root) {
  for (const element of root.querySelectorAll(SCRIPT_ELEMENT_QUERY)) element.remove();
  for (const element of root.querySelectorAll(UNSEEN_CONTENT_QUERY)) element.remove();
  for (const element of root.querySelectorAll(RAW_TEXT_QUERY)) {
    if (element.textContent.includes('<')) element.remove();
  }
  // Without recursion: an article may nest elements very deep.
  const pending = [root];
  while (pending.length > 0) {
    const element = pending.pop();
    removeScriptAttributes(element);
    if (element.localName === 'mjx-container') continue;
    for (let child = element.firstElementChild; child; child = child.nextElementSibling) pending.push(child);
  }
  for (const part of root.querySelectorAll(FORMULA_PARTS_QUERY)) removeScriptAttributes(part);
  for (const part of formulaPartsWithHandlers(root)) removeScriptAttributes(part);
}

export function formulaPartsWithHandlers(root) {
  const found = root.ownerDocument.evaluate(FORMULA_HANDLERS_XPATH, root, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
  return Array.from({ length: found.snapshotLength }, (_, i) => found.snapshotItem(i));
}
