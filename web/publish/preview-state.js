// What the publishing converters read from the preview page at each call: its prepared
// theme text, highlight text, Mac-style switch, post-processed Markdown, the way back
// to WeChat image addresses and the way local images are carried into a copy. The page hands in its accessor once, when it loads.

let source = null;

// `accessor()` gives { customCss, highlightCss, macStyle, postprocessMarkdown, revertImages,
// carryLocalImages }.
export function setPreviewSource(accessor) {
  source = accessor;
}

export function previewState() {
  return source();
}
