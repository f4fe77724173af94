// Start-up of the main window: binds the controls to the controller's actions,
// then builds the theme list and makes the modals work.

import { bridge } from './utils.js';
import { flushArticle } from './article_store.js';
import { changePlatform, displayThemeOverlay, hideMenu, markSelectedTheme, modalOptions, onFootnoteChange, onPeviewModeChange, openAbout, openMarkdownFile, openSettings, saveSettings, showMainMenu, showMoreMenu } from './main.js';
import { exportLongImage } from './long_image.js';
import { onCopy } from './copy.js';
import { loadCustomThemes, openCssFile, saveCustomTheme } from './theme_store.js';

export function bindClick(id, action) {
  document.getElementById(id).addEventListener('click', (event) => {
    event.preventDefault();
    action(event.currentTarget);
  });
}

// Called once, by main.js, after the controller's state is set up.
export function start() {
  bindClick('titlebar-minimize', () => bridge().minimizeWindow());
  bindClick('titlebar-maximize', () => bridge().toggleMaximizeWindow());
  // The article's last change is written before the window goes.
  bindClick('titlebar-close', () => flushArticle().finally(() => bridge().closeWindow()));
  for (const id of ['gzh', 'toutiao', 'zhihu', 'juejin', 'medium']) {
    bindClick(`${id}-button`, () => changePlatform(id));
  }
  bindClick('titlebar-title', () => showMainMenu());
  bindClick('titlebar-spacer', () => hideMenu());
  bindClick('more-button', () => showMoreMenu());

  bindClick('gzhThemeButton', () => displayThemeOverlay());
  bindClick('previewModeButton', (button) => onPeviewModeChange(button));
  bindClick('footnoteButton', (button) => onFootnoteChange(button));
  bindClick('exportImageButton', () => exportLongImage());
  bindClick('copyButton', (button) => onCopy(button));

  bindClick('moreOpenFileLink', () => openMarkdownFile());
  bindClick('mainOpenFileLink', () => openMarkdownFile());
  bindClick('settingsLink', () => openSettings());
  bindClick('aboutLink', () => openAbout());

  bindClick('saveSettingsButton', () => saveSettings());
  bindClick('saveThemeButton', () => saveCustomTheme());
  bindClick('importCssButton', () => openCssFile());

  loadCustomThemes()
    .catch((error) => console.error('Error loading themes:', error))
    .finally(() => {
      // The load sequence may have chosen the theme before the list existed.
      markSelectedTheme();
      MicroModal.init(modalOptions);
    });
}
