// Start-up of the main window: binds the controls to the controller's actions,
// then builds the theme list and makes the modals work. The controls call the named
// actions on the page's window, where main.js publishes them, so that whoever wraps
// one there (a test counting exports, say) sees every press.

import { bridge } from '../utils.js';
import { flushArticle } from './article-store.js';
import { workbench } from './controller.js';
import { hideMenu, modalOptions, showMainMenu, showMoreMenu } from './menus.js';
import { openAbout } from './file-actions.js';

export function bindClick(id, action) {
  document.getElementById(id).addEventListener('click', (event) => {
    event.preventDefault();
    action(event.currentTarget);
  });
}

// Ctrl+S and Ctrl+Shift+S while the main page has the focus; the editor frame sends
// its own (editor/markdown-editor.js).
export function onSaveKey(event, page) {
  if (!event.ctrlKey || event.altKey || event.metaKey || event.key.toLowerCase() !== 's') return;
  event.preventDefault();
  if (event.shiftKey) page.saveArticleAs();
  else page.saveArticle();
}

// Called once, by main.js, after the controller's state is set up; `page` is the
// window holding the named actions.
export function start(page) {
  bindClick('titlebar-minimize', () => bridge().minimizeWindow());
  bindClick('titlebar-maximize', () => bridge().toggleMaximizeWindow());
  // The article's last change is written before the window goes.
  bindClick('titlebar-close', () => flushArticle().finally(() => bridge().closeWindow()));
  for (const id of ['gzh', 'toutiao', 'zhihu', 'juejin', 'medium']) {
    bindClick(`${id}-button`, () => page.changePlatform(id));
  }
  bindClick('titlebar-title', () => showMainMenu());
  bindClick('titlebar-spacer', () => page.hideMenu());
  bindClick('more-button', () => showMoreMenu());

  bindClick('gzhThemeButton', () => page.displayThemeOverlay());
  bindClick('articleStyleButton', () => page.toggleArticleStylePanel());
  bindClick('previewModeButton', (button) => page.onPeviewModeChange(button));
  bindClick('footnoteButton', (button) => page.onFootnoteChange(button));
  bindClick('darkPreviewButton', (button) => page.onDarkPreviewChange(button));
  bindClick('exportImageButton', () => page.exportLongImage());
  bindClick('copyButton', (button) => page.onCopy(button));
  bindClick('draftPublishButton', () => page.openDraftDialog());

  bindClick('moreOpenFileLink', () => page.openMarkdownFile());
  bindClick('mainOpenFileLink', () => page.openMarkdownFile());
  for (const menu of ['more', 'main']) {
    bindClick(`${menu}SaveLink`, () => { hideMenu(); page.saveArticle(); });
    bindClick(`${menu}SaveAsLink`, () => { hideMenu(); page.saveArticleAs(); });
    bindClick(`${menu}ExportPdfLink`, () => { hideMenu(); page.exportPdf(); });
    bindClick(`${menu}ExportHtmlLink`, () => { hideMenu(); page.exportHtml(); });
    bindClick(`${menu}PdfPaperLink`, () => page.togglePdfPaper());
    bindClick(`${menu}EmbedWebPicturesLink`, () => page.toggleEmbedWebPictures());
    bindClick(`${menu}RecentLink`, (link) => page.showRecentMenu(link));
  }
  bindClick('reloadFileButton', () => page.reloadChangedFile());
  bindClick('keepMineButton', () => page.keepMyVersion());
  document.addEventListener('keydown', (event) => onSaveKey(event, page));
  bindClick('settingsLink', () => page.openSettings());
  bindClick('aboutLink', () => openAbout());

  bindClick('saveSettingsButton', () => page.saveSettings());
  bindClick('saveThemeButton', () => page.saveCustomTheme());
  bindClick('importCssButton', () => page.openCssFile());

  page.loadCustomThemes()
    .catch((error) => console.error('Error loading themes:', error))
    .finally(() => {
      // The load sequence may have chosen the theme before the list existed.
      workbench().markSelectedTheme();
      MicroModal.init(modalOptions);
    });
}
