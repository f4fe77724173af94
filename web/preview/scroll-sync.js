// Scroll syncing of the preview: the page's own window scrolls.

import { scrollSync } from '../core/scroll-sync.js';
import { MESSAGE_TYPES } from '../core/message-types.js';

const sync = scrollSync({
  top: () => window.scrollY,
  height: () => document.body.scrollHeight,
  scrollTo: (top) => window.scrollTo(0, top),
  listen: (handler) => window.addEventListener('scroll', handler),
});

export const { scroll, scrollingFromScript, setScrollingFromScript } = sync;

export function reportScrolls(post) {
  sync.report((y0) => post({ type: MESSAGE_TYPES.previewScroll, value: { y0 } }));
}
