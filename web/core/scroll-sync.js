// Scroll syncing between the editor and the preview, by share of the whole height.
// Each side reports its own scrolls to the main page and follows the other side's,
// never reporting back a scroll it was told to make.

// `view` is the scrolled thing: top() and height() in pixels, scrollTo(top), and
// listen(handler) for its scroll events.
export function scrollSync(view) {
  // True while the view scrolls because the main page asked it to.
  let fromScript = false;

  const fraction = () => {
    const height = view.height();
    return height > 0 ? view.top() / height : 0;
  };

  // The scroll event this raises is swallowed by the handler of `report`, which clears
  // the flag; so does the next animation frame, in case the event never comes (animation
  // frames are not always delivered). A scroll that moves nothing raises no event and
  // leaves the flag clear.
  const scroll = (share) => {
    const before = view.top();
    fromScript = true;
    view.scrollTo(view.height() * share);
    if (view.top() === before) {
      fromScript = false;
      return;
    }
    requestAnimationFrame(() => {
      fromScript = false;
    });
  };

  // Tells `tell` the share of every scroll but those `scroll` makes.
  const report = (tell) => {
    view.listen(() => {
      if (fromScript) {
        fromScript = false;
        return;
      }
      tell(fraction());
    });
  };

  return {
    scroll,
    report,
    scrollingFromScript: () => fromScript,
    setScrollingFromScript: (value) => {
      fromScript = value;
    },
  };
}
