// Keeps the article still while the main page draws a copy of it (the long-image
// export). The copy sits in this page beside the article and shares its id, so a
// render meanwhile would meet both. What would change the article's elements waits
// instead; messages themselves never wait, so edits go on being converted meanwhile.
// When the hold ends, only the newest render is applied, followed by whatever came
// after it (footnotes), so no edit is lost and nothing is done twice.
//
// A render carries the number of the text it shows (texts are numbered in the order
// they were asked for): a render of an older text than the one waiting is dropped,
// whatever order they arrive in, so the newest text is what shows after the hold.

// Kinds of change to the article's elements.
export const heldChangeKinds = new Set(['render', 'footnotes']);
// Of those, the ones that replace the whole article, making earlier ones moot.
export const replacingChangeKinds = new Set(['render']);

export function createRenderHold() {
  let held = false;
  let waiting = [];
  // The text number of the render waiting, or -Infinity when none does.
  let waitingRender = -Infinity;
  return {
    // True when the action was kept for later (or dropped as moot); false when the
    // caller should run it now. `order` is a render's text number; a render without
    // one counts as the newest so far.
    defer(kind, action, order = Infinity) {
      if (!held || !heldChangeKinds.has(kind)) return false;
      if (replacingChangeKinds.has(kind)) {
        if (order < waitingRender) return true;
        waiting = [];
        waitingRender = order;
      }
      waiting.push(action);
      return true;
    },
    hold() {
      held = true;
    },
    release() {
      held = false;
      const actions = waiting;
      waiting = [];
      waitingRender = -Infinity;
      for (const action of actions) {
        try {
          action();
        } catch (error) {
          console.warn('延后的预览更新失败', error);
        }
      }
    },
    get isHeld() {
      return held;
    },
    // True while a render waits for the release.
    get renderWaits() {
      return waitingRender !== -Infinity;
    },
  };
}

// The article's updates: texts asked for go to the conversion queue at once, and what
// the conversions give is shown, or waits while the article is held.
//
// createArticleUpdates({ startQueue, showResult, showTimeout, addFootnotes })
//   startQueue({ onResult, onTimeout })  makes the conversion queue (render/render-queue.js)
//   request(text)        asks for the article of `text`
//   showHere(action)     shows a render made on this thread (`action` does it)
//   requestFootnotes()   footnotes on the article of the latest text asked for
//   hold(), release()    around the main page's drawing
//   count()              how many renders were asked for
//   busy()               true while a text asked for is not shown yet
export function createArticleUpdates({ startQueue, showResult, showTimeout, addFootnotes }) {
  const hold = createRenderHold();
  let requested = 0;
  // The render after which the footnotes asked for last are added.
  let footnotesAfterRender = 0;

  function show(render, action) {
    if (!hold.defer('render', action, render)) action();
  }

  const queue = startQueue({
    onResult(result, render) {
      show(render, () => {
        showResult(result);
        if (footnotesAfterRender === render) addFootnotes();
      });
    },
    onTimeout(render) {
      show(render, showTimeout);
    },
  });

  return {
    request(text) {
      requested += 1;
      queue.request(text, requested);
    },
    showHere(action) {
      requested += 1;
      show(requested, action);
    },
    requestFootnotes() {
      if (queue.busy()) footnotesAfterRender = requested;
      else if (!hold.defer('footnotes', addFootnotes)) addFootnotes();
    },
    hold: () => hold.hold(),
    release: () => hold.release(),
    count: () => requested,
    busy: () => queue.busy() || hold.renderWaits,
  };
}
