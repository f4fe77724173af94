// Scroll synchronisation of the preview, by proportion of the page height.

// True while the page scrolls because the main page asked it to.
let isScrollingFromScript = false;

export function scrollingFromScript() {
  return isScrollingFromScript;
}

export function setScrollingFromScript(value) {
  isScrollingFromScript = value;
}

export function scrollFraction() {
  return window.scrollY / (document.body.scrollHeight || 1);
}

// Replaces the window's own scroll: the main page relays the editor's position here.
// The scroll event of this scroll is swallowed by the handler of `reportScrolls`, which
// clears the flag; so does the next frame, in case no event comes (animation frames are
// not always delivered). A scroll that moves nothing raises no event.
export function scroll(fraction) {
  const before = window.scrollY;
  isScrollingFromScript = true;
  window.scrollTo(0, fraction * document.body.scrollHeight);
  if (window.scrollY === before) {
    isScrollingFromScript = false;
    return;
  }
  requestAnimationFrame(() => {
    isScrollingFromScript = false;
  });
}

// Tells `post` of every scroll but those `scroll` makes.
export function reportScrolls(post) {
  window.addEventListener('scroll', () => {
    if (isScrollingFromScript) {
      isScrollingFromScript = false;
      return;
    }
    post({ type: 'rightScroll', value: { y0: scrollFraction() } });
  });
}
