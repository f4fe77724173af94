// Keeps the article still while the main page draws a copy of it (the long-image
// export). The copy sits in this page beside the article and shares its id, so a
// render meanwhile would meet both. Messages that change the article wait instead;
// when the hold ends, only the last render is applied, followed by whatever came
// after it (footnotes), so no edit is lost and nothing is done twice.

// Message types that change the article's content.
const heldMessageTypes = new Set(['onContentChange', 'onFootnoteChange']);
// Of those, the ones that replace the whole article, making earlier ones moot.
const replacingMessageTypes = new Set(['onContentChange']);

function createRenderHold() {
  let held = false;
  let waiting = [];
  return {
    // True when the action was kept for later; false when the caller should run it now.
    defer(type, action) {
      if (!held || !heldMessageTypes.has(type)) return false;
      if (replacingMessageTypes.has(type)) waiting = [];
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
  };
}

const renderHold = createRenderHold();

// Called by the main page around its drawing of the article.
function holdRenders() {
  renderHold.hold();
}

function releaseRenders() {
  renderHold.release();
}
