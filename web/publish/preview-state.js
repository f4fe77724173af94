// What the publishing converters read from the preview page at each call: its prepared
// theme text, highlight text, Mac-style switch, post-processed Markdown, the way back
// to WeChat image addresses, the way local images are carried into a copy and the wait
// for diagrams still being drawn. The page hands in its accessor once, when it loads.

let source = null;

// `accessor()` gives { customCss, highlightCss, macStyle, postprocessMarkdown, revertImages,
// carryLocalImages, diagramsSettled }.
export function setPreviewSource(accessor) {
  source = accessor;
}

export function previewState() {
  return source();
}

// Completes once the preview has drawn its diagrams (it draws a changed one only after
// typing pauses), or after `limit` ms at most, so that a copy carries the drawings of
// the text it copies.
export function diagramsDrawn(limit = 10000) {
  const { diagramsSettled } = previewState();
  if (!diagramsSettled) return Promise.resolve();
  let timer = null;
  const late = new Promise((resolve) => { timer = setTimeout(resolve, limit); });
  return Promise.race([diagramsSettled(), late]).finally(() => clearTimeout(timer));
}
