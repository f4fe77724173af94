// What the publishing converters read from the preview page at each call: its prepared
// theme text, highlight text, Mac-style switch, post-processed Markdown and the way back
// to WeChat image addresses. The page hands in its accessor once, when it loads.

let source = null;

// `accessor()` gives { customCss, highlightCss, macStyle, postprocessMarkdown, revertImages }.
export function setPreviewSource(accessor) {
  source = accessor;
}

export function previewState() {
  return source();
}
