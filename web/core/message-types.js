// The types of the messages the pages' frames post to each other. The spellings are
// what every frame sends and expects; they never change.
export const MESSAGE_TYPES = Object.freeze({
  // Editor frame → main page.
  editorReady: 'onReady',
  editorChange: 'onChange',
  editorScroll: 'leftScroll',
  editorError: 'onError',
  openDroppedFile: 'onOpenDroppedFile',
  saveShortcut: 'onSaveShortcut',
  // Preview frame → main page.
  previewReady: 'onRightReady',
  previewScroll: 'rightScroll',
  // Theme editor frame → main page.
  cssEditorReady: 'onReadyCss',
  cssEditorChange: 'onChangeCss',
  // Settings frame → main page.
  codeblockSettingsChange: 'onHighlightChange',
  // Main page → editor and preview frames.
  update: 'onUpdate',
  // Main page → preview frame.
  contentChange: 'onContentChange',
  previewModeChange: 'onPeviewModeChange',
  footnoteChange: 'onFootnoteChange',
  // With `on`: the WeChat dark-mode preview switched on or off.
  darkPreviewChange: 'onDarkPreviewChange',
});
