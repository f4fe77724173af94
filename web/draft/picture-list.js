// The pictures a publish will upload, as the dialog lists them: where each comes from,
// and the marks that ask the writer to look twice (a picture hidden in the article, one
// from outside the article's folder, one from the web). Pure, so node can test it.

import { localImagePath, normalisedPath } from '../core/local-image-address.js';

// { kind: 'web' | 'embedded' | 'file', path } for an address of the article or its copy;
// path is the file's absolute path ('' when a relative path has no folder to go by).
export function pictureOrigin(address, folder) {
  const text = String(address).trim();
  if (/^(https?:)?\/\//i.test(text)) return { kind: 'web', path: null };
  if (/^(data|blob):/i.test(text)) return { kind: 'embedded', path: null };
  return { kind: 'file', path: localImagePath(text, folder) ?? '' };
}

export function isInsideFolder(path, folder) {
  if (!path || !folder) return false;
  const root = normalisedPath(folder);
  return normalisedPath(path).startsWith(root === '/' ? '/' : `${root}/`);
}

// Declarations of an inline style, last one winning: { property: value }, lower case.
export function styleDeclarations(style) {
  const declarations = {};
  for (const part of String(style ?? '').split(';')) {
    const colon = part.indexOf(':');
    if (colon === -1) continue;
    const property = part.slice(0, colon).trim().toLowerCase();
    declarations[property] = part.slice(colon + 1).replace(/!important/i, '').trim().toLowerCase();
  }
  return declarations;
}

// A length this small shows nothing a reader would notice (0, 1px, 0.5em…).
function isTiny(value) {
  const match = /^(-?[\d.]+)(px|em|rem|pt|%)?$/.exec(String(value ?? '').trim());
  return Boolean(match) && Number(match[1]) <= (match[2] === 'px' || match[2] === undefined ? 1 : 0.1);
}

// Whether an element with this inline style and these attributes ({hidden, width,
// height}) keeps what it holds out of sight.
export function hidesContent(style, attributes = {}) {
  const d = styleDeclarations(style);
  if (attributes.hidden) return true;
  if (d.display === 'none' || d.visibility === 'hidden' || d.visibility === 'collapse') return true;
  if (d.opacity !== undefined && Number.parseFloat(d.opacity) <= 0.01) return true;
  if (isTiny(d.width) || isTiny(d['max-width']) || isTiny(d.height) || isTiny(d['max-height'])) return true;
  if (isTiny(attributes.width) || isTiny(attributes.height)) return true;
  if (d['clip-path'] !== undefined && /inset\(\s*50%|circle\(\s*0/.test(d['clip-path'])) return true;
  if (d.position === 'absolute' || d.position === 'fixed') {
    if (['left', 'top', 'right', 'bottom'].some((side) => /^-\d{3,}/.test(d[side] ?? ''))) return true;
  }
  return false;
}

export const pictureMarkTexts = Object.freeze({
  hidden: '在文章中不可见',
  outside: '不在文章所在的文件夹中',
  web: '来自网络',
});

// The marks of one picture: [key, …] in the order the dialog shows them.
export function pictureMarks(origin, folder, hidden) {
  const marks = [];
  if (hidden) marks.push('hidden');
  if (origin.kind === 'file' && !isInsideFolder(origin.path, folder)) marks.push('outside');
  if (origin.kind === 'web') marks.push('web');
  return marks;
}
