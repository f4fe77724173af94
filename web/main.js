// Controller of the main window: holds the workbench state, relays messages between
// the editor and the preview, and runs the load sequence. Frames, menus, file actions,
// the theme list and editor, the long image, the copy and the pre-flight check have
// modules of their own (workbench/, preflight/).

import { bindExternalLinks, bridge, defaultCodeblockSettings, downloadImage, exposePageState, getCodeblockSettings, getCustomImageHosts, gzhImageHost, readAsText, replaceBridge, saveCustomImageHosts } from './utils.js';
import { customThemeRowId, getCustomThemeById, isCustomThemeId, replaceGetCustomThemeById, resolveStoredTheme } from './workbench/theme-repository.js';
import { loadCustomThemes } from './workbench/theme-list.js';
import { bindHelpBubble, deleteCustomTheme, loadCustomTheme, openCssFile, saveCustomTheme, showCssEditor, updateThemePreview } from './workbench/theme-editor.js';
import { reportReadError, showMessage } from './core/message-box.js';
import { localImageUrl, setArticleFolder } from './core/local-image-address.js';
import { getArticleFile, isArticleUnsaved, setArticleFile } from './core/article-file.js';
import { restoreArticle } from './workbench/article-store.js';
import { inSafeMode, themeTextForPreview } from './workbench/safe-mode.js';
import { exportLongImage, getLongImageOverlay, getLongImageWaitMs, setLongImageOverlay, setLongImageWaitMs } from './workbench/long-image.js';
import { onCopy } from './workbench/copy.js';
import { exportHtml, exportPdf, showExportChoices, toggleEmbedWebPictures, togglePdfPaper } from './workbench/export-actions.js';
import { buildPreflightElements, currentPreflightResult, preflightPause, runPreflightCheck, schedulePreflightCheck, setPreflightSource } from './preflight/panel.js';
import { checkCopy } from './preflight/check.js';
import { preflightFindings } from './preflight/findings.js';
import { start } from './workbench/startup.js';
import { setWorkbenchController } from './workbench/controller.js';
import { appOrigin, frameWindow, postToFrame } from './workbench/frames.js';
import { displayThemeOverlay, hideMenu, hideThemeOverlay, modalOptions } from './workbench/menus.js';
import { openMarkdownFile, openSettings, saveSettings } from './workbench/file-actions.js';
import { articleTextChanged, keepArticleText, keepMyVersion, openArticleFile, openArticleText, reloadChangedFile, resumeArticleFile, saveArticle, saveArticleAs, startArticle } from './workbench/file-session.js';
import { openRecentFile, showRecentMenu } from './workbench/recent-files.js';
import { MESSAGE_TYPES } from './core/message-types.js';
import { buildDraftDialog, getDraftCallTimeoutMs, openDraftDialog, setDraftCallTimeoutMs } from './draft/dialog.js';
import { STORED_KEYS } from './core/stored-keys.js';
import { defaultArticleStyle, readArticleStyle } from './core/article-style-settings.js';
import { buildArticleStylePanel, hideArticleStylePanel, toggleArticleStylePanel } from './workbench/article-style-panel.js';

let selectedTheme = 'gzh_default';
let codeblockSettings = getCodeblockSettings();
let previewMode = 'style.css';
let content = '';
let isFootnotes = false;
// The WeChat dark-mode preview (preview/dark-preview.js); only while WeChat is the platform.
let isDarkPreview = false;
let platform = 'gzh';
let leftReady = false;
let rightReady = false;
let customThemeContent = '';
let selectedCustomTheme = '';
let customThemeDraft = '';

// A freshly loaded editor is empty until the load sequence fills it. Whatever it
// reports before that must not overwrite the article stored by the last run, so
// its changes are kept out of `lastArticle` until it echoes back the article the
// load sequence sent it.
let editorFilled = false;
let articleSentToEditor = null;

// The theme editor (workbench/theme-editor.js) changes the theme choice and the draft.
function setSelectedTheme(id) {
  selectedTheme = id;
}
function setSelectedCustomTheme(id) {
  selectedCustomTheme = id;
}
function setCustomThemeDraft(text) {
  customThemeDraft = text;
}

// ---- Frame messages -------------------------------------------------------------

// Each message type with the one frame allowed to send it.
const messageHandlers = {
  [MESSAGE_TYPES.editorReady]: { from: 'leftFrame', handle: onEditorReady },
  [MESSAGE_TYPES.previewReady]: { from: 'rightFrame', handle: onPreviewReady },
  [MESSAGE_TYPES.editorChange]: { from: 'leftFrame', handle: (data) => onEditorChange(data.value) },
  [MESSAGE_TYPES.editorScroll]: { from: 'leftFrame', handle: (data) => relayScroll('rightFrame', data.value) },
  [MESSAGE_TYPES.previewScroll]: { from: 'rightFrame', handle: (data) => relayScroll('leftFrame', data.value) },
  [MESSAGE_TYPES.cssEditorReady]: { from: 'cssLeftFrame', handle: () => loadCustomTheme() },
  [MESSAGE_TYPES.cssEditorChange]: {
    from: 'cssLeftFrame',
    handle: (data) => {
      customThemeDraft = data.value;
      updateThemePreview();
    },
  },
  [MESSAGE_TYPES.editorError]: { from: 'leftFrame', handle: (data) => showMessage(String(data.value)) },
  [MESSAGE_TYPES.openDroppedFile]: { from: 'leftFrame', handle: openDroppedFile },
  [MESSAGE_TYPES.saveShortcut]: { from: 'leftFrame', handle: (data) => (data.as ? saveArticleAs() : saveArticle()) },
  [MESSAGE_TYPES.codeblockSettingsChange]: {
    from: 'settingsFrame',
    handle: (data) => {
      codeblockSettings = data.value;
      return onUpdate().catch((error) => reportReadError(error, 'Error reading file'));
    },
  },
};

// Frames whose clicks close the theme list and the menus; the settings page is not one.
const clickNoticeFrames = ['leftFrame', 'rightFrame', 'cssLeftFrame', 'cssRightFrame'];
const messageFrames = [...clickNoticeFrames, 'settingsFrame'];

function senderFrame(source) {
  return messageFrames.find((id) => source !== null && frameWindow(id) === source);
}

function onFrameMessage(event) {
  if (event.origin !== appOrigin) return;
  const sender = senderFrame(event.source);
  const data = event.data;
  if (!sender || !data || typeof data !== 'object') return;
  if (data.clicked === true && data.type === undefined) {
    if (clickNoticeFrames.includes(sender)) {
      hideThemeOverlay();
      hideArticleStylePanel();
      hideMenu();
    }
    return;
  }
  const handler = messageHandlers[data.type];
  if (handler && handler.from === sender) handler.handle(data);
}

window.addEventListener('message', onFrameMessage);

// The panes announce themselves by message, so they get their pages only now that
// the receiver above is listening.
document.getElementById('leftFrame').src = '/markdown_editor.html';
document.getElementById('rightFrame').src = '/markdown_preview.html';

function onEditorReady() {
  leftReady = true;
  editorFilled = false;
  articleSentToEditor = null;
  load();
}

function onPreviewReady() {
  rightReady = true;
  load();
}

function onEditorChange(value) {
  if (!editorFilled) {
    if (articleSentToEditor === null || value !== articleSentToEditor) return;
    editorFilled = true;
    articleSentToEditor = null;
    content = value;
    // Its unsaved changes against its file.
    resumeArticleFile();
  }
  content = value;
  // The preview first: storing the text and marking the title are not what the writer waits for.
  onContentChange();
  articleTextChanged(content);
  keepArticleText(content);
}

// A Markdown file dropped on the editor: by its path when the host knows where it
// lies, else by its text alone.
function openDroppedFile(data) {
  if (typeof data.path === 'string') openArticleFile(data.path);
  else if (typeof data.text === 'string') openArticleText(data.text);
}

function relayScroll(targetId, value) {
  const target = frameWindow(targetId);
  if (!value || typeof value.y0 !== 'number' || !target || typeof target.scroll !== 'function') return;
  target.scroll(value.y0);
}

// ---- Load sequence and preview updates --------------------------------------------

async function load() {
  if (!leftReady || !rightReady) return;
  try {
    // The file named on the command line or worked on last, else the article of its own.
    let article = await startArticle();
    if (article === null) article = await restoreArticle();
    if (article === null || article === undefined || (article === '' && getArticleFile() === null)) {
      const samplePath = await bridge().resolveResourcePath('resources/example.md');
      article = await readAsText(samplePath);
      setArticleFile(null).catch(() => {});
    }
    content = article;
    articleSentToEditor = content;
    postToFrame('leftFrame', { type: MESSAGE_TYPES.update, value: content });

    const storedTheme = localStorage.getItem(STORED_KEYS.gzhTheme);
    const restored = await resolveStoredTheme(storedTheme || 'gzh_default');
    selectedTheme = restored.id;
    customThemeContent = restored.text;
    if (storedTheme && restored.id !== storedTheme) localStorage.setItem(STORED_KEYS.gzhTheme, restored.id);
    markSelectedTheme();
    await onUpdate();
  } catch (error) {
    // With no article sent, the editor stays as it is and is the user's to fill.
    if (articleSentToEditor === null) editorFilled = true;
    await reportReadError(error, 'Error reading file');
  }
}

async function fetchAssetText(path) {
  let response;
  try {
    response = await fetch(path);
  } catch (error) {
    throw new Error(`${path}: ${error.message}`);
  }
  if (!response.ok) throw new Error(`${path}: ${response.status} ${response.statusText}`.trim());
  return response.text();
}

function highlightSheetPath(highlightTheme) {
  return `vendor/highlight/styles/${highlightTheme}.min.css`;
}

// The style sheet text of a theme id; empty when a custom theme no longer exists.
async function getThemeText(themeId) {
  if (isCustomThemeId(themeId)) {
    return (await getCustomThemeById(customThemeRowId(themeId))) ?? '';
  }
  return fetchAssetText(`themes/${themeId}.css`);
}

async function onUpdate() {
  await sendPreviewStyles(codeblockSettings, { withPreviewMode: true });
}

// Gives the preview the text of theme `themeId` (by default the one selected once the
// highlight sheet is read), the highlight sheet of `settings` and, on WeChat, the
// writer's article style, with the preview mode when asked, then schedules the
// pre-flight check.
async function sendPreviewStyles(settings, { themeId, withPreviewMode = false } = {}) {
  const highlightCss = await fetchAssetText(highlightSheetPath(settings.hightlightTheme));
  const themeValue = await themeTextForPreview(themeId ?? selectedTheme, customThemeContent);
  postToFrame('rightFrame', {
    type: MESSAGE_TYPES.update,
    highlightCss,
    ...(withPreviewMode ? { previewMode } : {}),
    themeValue,
    codeblockSettings: settings,
    articleStyle: platform === 'gzh' ? readArticleStyle() : defaultArticleStyle,
  });
  postToFrame('rightFrame', { type: MESSAGE_TYPES.darkPreviewChange, on: isDarkPreview && platform === 'gzh' });
  schedulePreflightCheck();
}

// The preview renders the article afresh; footnotes, while switched on, follow every
// rendering. After a safe start it renders nothing until the writer goes on (workbench/safe-mode.js).
function onContentChange() {
  if (!inSafeMode()) {
    postToFrame('rightFrame', { type: MESSAGE_TYPES.contentChange, content });
    if (isFootnotes) postToFrame('rightFrame', { type: MESSAGE_TYPES.footnoteChange });
  }
  schedulePreflightCheck();
}

function setButtonIcon(button, symbolId) {
  button.querySelector('use').setAttribute('href', `#${symbolId}`);
}

function onPeviewModeChange(button) {
  if (previewMode === 'style.css') {
    previewMode = 'desktop_style.css';
    setButtonIcon(button, 'mobileIcon');
  } else {
    previewMode = 'style.css';
    setButtonIcon(button, 'desktopIcon');
  }
  postToFrame('rightFrame', { type: MESSAGE_TYPES.previewModeChange, previewMode });
}

function onFootnoteChange(button) {
  isFootnotes = !isFootnotes;
  button.classList.toggle('active', isFootnotes);
  button.setAttribute('aria-pressed', String(isFootnotes));
  if (isFootnotes) {
    if (!inSafeMode()) postToFrame('rightFrame', { type: MESSAGE_TYPES.footnoteChange });
    schedulePreflightCheck();
  } else {
    onContentChange();
  }
}

function onDarkPreviewChange(button) {
  isDarkPreview = !isDarkPreview;
  button.classList.toggle('active', isDarkPreview);
  button.setAttribute('aria-pressed', String(isDarkPreview));
  postToFrame('rightFrame', { type: MESSAGE_TYPES.darkPreviewChange, on: isDarkPreview });
}

// ---- Platforms and themes ---------------------------------------------------------

async function changePlatform(selectedPlatform) {
  hideMenu();
  hideThemeOverlay();
  hideArticleStylePanel();
  const onGzh = selectedPlatform === 'gzh';
  for (const id of ['gzhThemeButton', 'articleStyleButton', 'darkPreviewButton', 'exportImageButton', 'draftPublishButton']) {
    document.getElementById(id).style.display = onGzh ? '' : 'none';
  }
  platform = selectedPlatform;
  const theme = onGzh ? localStorage.getItem(STORED_KEYS.gzhTheme) || 'gzh_default' : `${platform}_default`;
  await changeTheme(theme);
}

async function changeTheme(theme) {
  const onGzh = platform === 'gzh';
  selectedTheme = theme;
  try {
    customThemeContent = await getThemeText(theme);
    await sendPreviewStyles(onGzh ? codeblockSettings : defaultCodeblockSettings, { themeId: theme });
    if (onGzh) localStorage.setItem(STORED_KEYS.gzhTheme, selectedTheme);
  } catch (error) {
    await reportReadError(error, 'Error reading file');
  }
}

// Marks the list item of the current theme, if the list holds one.
function markSelectedTheme() {
  const list = document.getElementById('gzhThemeSelector');
  for (const item of list.querySelectorAll('li.selected')) item.classList.remove('selected');
  const current = document.getElementById(selectedTheme);
  if (current && list.contains(current)) current.classList.add('selected');
}

// What the other frames, the host and the program's tests call on this window, and the
// controller's state they read (and some set); nothing else is global here.
const pageSurface = {
  frameWindow, postToFrame, showMessage, messageHandlers, onUpdate, onContentChange,
  onPeviewModeChange, onFootnoteChange, onDarkPreviewChange, changePlatform, changeTheme, hideThemeOverlay,
  displayThemeOverlay: () => {
    hideArticleStylePanel();
    displayThemeOverlay();
  },
  toggleArticleStylePanel: () => {
    hideThemeOverlay();
    toggleArticleStylePanel();
  },
  hideMenu, openMarkdownFile, openSettings, saveSettings, saveArticle, saveArticleAs, openRecentFile, showRecentMenu,
  reloadChangedFile, keepMyVersion, getArticleFile, isArticleUnsaved,
  loadCustomThemes, showCssEditor, saveCustomTheme, deleteCustomTheme, openCssFile,
  exportLongImage, exportHtml, exportPdf, togglePdfPaper, toggleEmbedWebPictures, onCopy, openDraftDialog, runPreflightCheck, preflightPause, preflightFindings,
  checkCopy: (html, markdown, previewDocument, pause, parsedCopyLimit) =>
    checkCopy(html, markdown, previewDocument, pause, parsedCopyLimit, isFootnotes),
  downloadImage, getCustomImageHosts, saveCustomImageHosts, gzhImageHost, localImageUrl, setArticleFolder, getCodeblockSettings,
};
Object.assign(window, pageSurface);
exposePageState({
  selectedTheme: [() => selectedTheme, (value) => { selectedTheme = value; }],
  codeblockSettings: [() => codeblockSettings, (value) => { codeblockSettings = value; }],
  previewMode: [() => previewMode, (value) => { previewMode = value; }],
  isDarkPreview: [() => isDarkPreview],
  content: [() => content, (value) => { content = value; }],
  platform: [() => platform, (value) => { platform = value; }],
  leftReady: [() => leftReady, (value) => { leftReady = value; }],
  rightReady: [() => rightReady, (value) => { rightReady = value; }],
  customThemeDraft: [() => customThemeDraft, (value) => { customThemeDraft = value; }],
  editorFilled: [() => editorFilled, (value) => { editorFilled = value; }],
  preflightResult: [currentPreflightResult],
  longImageWaitMs: [getLongImageWaitMs, setLongImageWaitMs],
  longImageOverlay: [getLongImageOverlay, setLongImageOverlay],
  draftCallTimeoutMs: [getDraftCallTimeoutMs, setDraftCallTimeoutMs],
  // Functions that tests replace to make reads or the host fail.
  bridge: [() => bridge, replaceBridge],
  getCustomThemeById: [() => getCustomThemeById, replaceGetCustomThemeById],
  getThemeText: [() => getThemeText, (replacement) => { getThemeText = replacement; }],
});

// What the workbench's pieces read and call of this controller.
setWorkbenchController({
  get platform() { return platform; },
  get selectedTheme() { return selectedTheme; },
  get selectedCustomTheme() { return selectedCustomTheme; },
  get customThemeDraft() { return customThemeDraft; },
  get content() { return content; },
  setSelectedTheme, setSelectedCustomTheme, setCustomThemeDraft,
  // Through a wrapper: a test may replace getThemeText on this page.
  getThemeText: (themeId) => getThemeText(themeId),
  onUpdate, onContentChange, setButtonIcon, changeTheme, markSelectedTheme,
});
setPreflightSource(() => ({
  content, platform, footnotes: isFootnotes, preview: frameWindow('rightFrame'), editorPane: frameWindow('leftFrame'),
}));
bindHelpBubble();
buildArticleStylePanel(() => onUpdate().catch((error) => reportReadError(error, 'Error reading file')));
buildPreflightElements();
buildDraftDialog(() => ({
  content, preflight: currentPreflightResult(), preview: frameWindow('rightFrame'), modalOptions,
}));
bindExternalLinks();
showExportChoices();
start(window);
