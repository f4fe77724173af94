// What the program puts on the clipboard carries no script of any kind: an article may
// hold raw HTML (script elements, event handlers, javascript: links) and a theme may hold
// SVG markup, and whatever editor the copy is pasted into must not run any of it.
// `removeScripts` cleans a detached copy in place; the predicates are pure.

// Elements that run script or embed a page that may: removed with their content. `base`
// would re-aim every relative address, `meta` can refresh to another address, and the
// SVG animation elements can set an address to a script one while they run.
const SCRIPT_ELEMENTS = new Set([
  'script', 'iframe', 'frame', 'frameset', 'object', 'embed', 'applet', 'portal', 'base', 'meta',
  'animate', 'animatemotion', 'animatetransform', 'set', 'discard', 'handler', 'listener',
]);

// Schemes whose addresses run script when followed or loaded.
const SCRIPT_SCHEMES = ['javascript:', 'vbscript:', 'livescript:', 'mocha:'];

// Attributes that hold an address. A data: address in one of them is a document that
// may hold script, except as an image's source (an image never runs script).
const ADDRESS_ATTRIBUTES = new Set([
  'href', 'xlink:href', 'src', 'srcset', 'action', 'formaction', 'data', 'poster', 'background',
  'cite', 'longdesc', 'lowsrc', 'dynsrc', 'usemap', 'codebase', 'manifest', 'ping', 'icon', 'xml:base',
]);

// An address as the engine reads its scheme: white space and control characters, which
// the engine skips (also inside "java\tscript:"), taken out; lower case.
function normalisedAddress(value) {
  return String(value).replace(/[\u0000-\u0020\u007f-\u009f]/g, '').toLowerCase();
}

function isScriptAddress(value, { imageSource = false } = {}) {
  // Every address that matters names a scheme; most attribute values (formula paths) do not.
  if (!String(value).includes(':')) return false;
  const address = normalisedAddress(value);
  if (SCRIPT_SCHEMES.some((scheme) => address.startsWith(scheme))) return true;
  return !imageSource && address.startsWith('data:');
}

// A style value that could reach script: a script address in url(), or the old
// expression() form.
function holdsScriptAddress(value) {
  if (!/[:(]/.test(value)) return false;
  const text = normalisedAddress(value).replace(/\\/g, '');
  return SCRIPT_SCHEMES.some((scheme) => text.includes(scheme)) || text.includes('expression(');
}

function isImageSourceAttribute(element, name) {
  const tag = element.localName.toLowerCase();
  return (name === 'src' || name === 'srcset') && (tag === 'img' || tag === 'source');
}

// Whether the attribute must go: event handlers, srcdoc (a whole page), script addresses
// anywhere, data: addresses where they are not an image's source, and styles that hold
// a script address.
function isScriptAttribute(element, attribute) {
  const name = attribute.name.toLowerCase();
  if (name.startsWith('on') || name === 'srcdoc') return true;
  if (name === 'style') return holdsScriptAddress(attribute.value);
  if (ADDRESS_ATTRIBUTES.has(name) || ADDRESS_ATTRIBUTES.has(attribute.localName.toLowerCase())) {
    return isScriptAddress(attribute.value, { imageSource: isImageSourceAttribute(element, name) });
  }
  return isScriptAddress(attribute.value, { imageSource: true });
}

// Removes from the copy (and the copy's root) every script element and attribute.
function removeScripts(root) {
  const elements = [root, ...root.querySelectorAll('*')];
  for (const element of elements) {
    if (element !== root && SCRIPT_ELEMENTS.has(element.localName.toLowerCase())) {
      element.remove();
      continue;
    }
    for (const attribute of [...element.attributes]) {
      if (isScriptAttribute(element, attribute)) element.removeAttribute(attribute.name);
    }
  }
}
