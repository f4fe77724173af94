// Style sheets that reach the preview from the article (its own style elements) and from
// the theme, bounded in nesting before the engine reads them (core/css-nesting-bound.js), and
// the plain notice the preview shows while something was dropped. Nesting deep enough
// ends the web process, the editor with it, at every start for as long as the article
// or the theme is kept.

import { CSS_NESTING_LIMIT, boundCssNesting } from './css-nesting-bound.js';

export const NESTING_NOTICE_TEXTS = {
  article: `文章中的样式嵌套过深，超出 ${CSS_NESTING_LIMIT} 层的规则已忽略。`,
  theme: `主题样式嵌套过深，超出 ${CSS_NESTING_LIMIT} 层的规则已忽略。`,
};

// Style elements whose text was cut, so that a later render that keeps them still knows.
export const boundedStyleElements = new WeakSet();

// The text the engine reads from a style element: its own text children, not those of
// any element inside it (which an SVG style element may hold).
export function styleSheetText(style) {
  let text = '';
  for (const child of style.childNodes) {
    if (child.nodeType === 3 || child.nodeType === 4) text += child.data;
  }
  return text;
}

// Bounds every style element (HTML or SVG) in the nodes, which are not in the page yet.
export function boundStyleElements(root) {
  if (root.nodeType !== 1 && root.nodeType !== 11) return;
  const styles = root.nodeType === 1 && root.localName === 'style' ? [root] : [];
  styles.push(...root.querySelectorAll('style'));
  for (const style of styles) {
    const { text, dropped } = boundCssNesting(styleSheetText(style));
    if (!dropped) continue;
    style.replaceChildren(text);
    boundedStyleElements.add(style);
  }
}

export function holdsBoundedStyles(article) {
  if (!article) return false;
  for (const style of article.getElementsByTagName('style')) {
    if (boundedStyleElements.has(style)) return true;
  }
  return false;
}

// The theme text bounded before its preparation (whose parser recurses over the
// nesting) and after it (resolving variables puts their values in as text, braces and
// all). `prepare` is the preparation; gives { text, dropped }.
export function boundedThemeText(css, prepare) {
  const before = boundCssNesting(css);
  const after = boundCssNesting(prepare(before.text));
  return { text: after.text, dropped: before.dropped || after.dropped };
}

// Shows the notice for what was dropped ({ article, theme }), or takes it away. It
// stands before the article, outside it, so no copy or export carries it.
export function showNestingNotice(sources) {
  const lines = Object.keys(NESTING_NOTICE_TEXTS).filter((source) => sources[source]);
  let notice = document.getElementById('nesting-notice');
  if (lines.length === 0) {
    if (notice) notice.remove();
    return;
  }
  if (!notice) {
    notice = document.createElement('p');
    notice.id = 'nesting-notice';
    notice.className = 'preview';
    notice.setAttribute('role', 'status');
    notice.style.cssText = 'margin-top: 8px; margin-bottom: 8px; font-size: 13px; line-height: 1.6; color: #8a5a00;';
    document.body.prepend(notice);
  }
  notice.textContent = lines.map((source) => NESTING_NOTICE_TEXTS[source]).join('\n');
  notice.style.whiteSpace = 'pre-line';
}
