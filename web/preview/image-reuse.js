// Images carried over from one article to the next. A new <img> element asks for its
// address again, and the engine keeps something of every request to an address that
// fails (an offline web address, a relative one that is not found) for good: typing in
// an article with such images made memory grow at every render. An image whose HTML is
// the same as one in the previous article is that element, moved: it keeps whatever it
// loaded or failed to load, and the article's HTML is the same as a fresh one's.

import { boundStyleElements } from '../core/style-nesting.js';
import { showLocalImages } from './local-images.js';

// The HTML each image was made from, as the converter gave it: later steps (the WeChat
// address exchange) change its attributes.
export const imageMarkup = new WeakMap();

// Images of the given nodes (and their descendants) by their markup, in document order.
export function reusableImages(nodes) {
  const byMarkup = new Map();
  for (const node of nodes) {
    if (node.nodeType !== 1) continue;
    const images = node.localName === 'img' ? [node] : node.getElementsByTagName('img');
    for (const image of images) {
      const markup = imageMarkup.get(image);
      if (markup === undefined) continue;
      const same = byMarkup.get(markup);
      if (same) same.push(image);
      else byMarkup.set(markup, [image]);
    }
  }
  return byMarkup;
}

// A refresh or a base address in the article would move the preview elsewhere. The
// elements stay (the patcher may hold the very nodes) but lose what would act.
export function removeNavigation(root) {
  const elements = root.nodeType === 1 && root.matches('meta, base') ? [root] : [];
  if (typeof root.querySelectorAll === 'function') elements.push(...root.querySelectorAll('meta, base'));
  for (const element of elements) {
    for (const name of ['http-equiv', 'content', 'href', 'target']) element.removeAttribute(name);
  }
}

// New nodes, parsed where no image starts loading (a template, an inert document): local
// images pointed at the host, and every image replaced by a placeholder, to be filled by
// the element of an equal image of the `previous` nodes (each once, in order) or by a
// new element of this page. An image element parsed elsewhere asks for its address
// twice, once when it joins this page's document and again when it joins the page; one
// made by this page asks once. The function returned, run once the new nodes are in the
// page, puts the elements in and returns the map from placeholder to element.
export function prepareNewNodes(roots, previous) {
  for (const root of roots) {
    removeNavigation(root);
    boundStyleElements(root);
  }
  if (!roots.some((root) => root.querySelector('img'))) return () => null;
  const reusable = reusableImages(previous);
  const moves = [];
  for (const root of roots) {
    showLocalImages(root);
    for (const image of root.querySelectorAll('img')) {
      const markup = image.outerHTML;
      const same = reusable.get(markup);
      let element;
      if (same && same.length > 0) {
        element = same.shift();
      } else {
        element = document.importNode(image, false);
        imageMarkup.set(element, markup);
      }
      const placeholder = document.createComment('');
      image.replaceWith(placeholder);
      moves.push([placeholder, element]);
    }
  }
  return () => {
    const swapped = new Map();
    for (const [placeholder, image] of moves) {
      placeholder.replaceWith(image);
      swapped.set(placeholder, image);
    }
    return swapped;
  };
}

// A new article element, not yet in the page.
export function buildArticle(html, previous) {
  const article = document.createElement('section');
  if (!html.includes('<img')) {
    article.innerHTML = html;
    removeNavigation(article);
    boundStyleElements(article);
    return article;
  }
  const template = document.createElement('template');
  template.innerHTML = html;
  const finish = prepareNewNodes([template.content], previous ? [previous] : []);
  article.append(template.content);
  finish();
  return article;
}
