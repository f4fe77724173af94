// Which converter of the preview frame serves each platform's copy, and how its text
// goes on the clipboard; "复制" and the command line's exports take it from here.

// Juejin takes the Markdown itself as plain text; the others take HTML.
export const copyTargets = {
  gzh: { converter: 'getContentForGzh', command: 'write_html_to_clipboard' },
  zhihu: { converter: 'getContentWithMathImg', command: 'write_html_to_clipboard' },
  juejin: { converter: 'getPostprocessMarkdown', command: 'write_text_to_clipboard' },
  medium: { converter: 'getContentForMedium', command: 'write_html_to_clipboard' },
};
export const defaultCopyTarget = { converter: 'getContent', command: 'write_html_to_clipboard' };

// What "复制" uses for `platform`.
export function copyTargetOf(platform) {
  return Object.hasOwn(copyTargets, platform) ? copyTargets[platform] : defaultCopyTarget;
}

