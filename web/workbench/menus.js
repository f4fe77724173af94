// The theme list's overlay, the drop-down menus and the options of every modal.

import { loadThemePreviewFrame } from './theme-editor.js';

// Options for every opening of a modal: wait for the closing animation before hiding.
export const modalOptions = { awaitOpenAnimation: false, awaitCloseAnimation: true, disableScroll: true };

export function displayThemeOverlay() {
  document.getElementById('themeOverlay').style.display = 'block';
  loadThemePreviewFrame();
}

export function hideThemeOverlay() {
  document.getElementById('themeOverlay').style.display = 'none';
}

export function toggleShown(id) {
  const element = document.getElementById(id);
  element.style.display = element.style.display === 'block' ? 'none' : 'block';
}

export function showMoreMenu() {
  toggleShown('dropdown');
  hideThemeOverlay();
}

export function showMainMenu() {
  toggleShown('mainMenu');
}

export function hideMenu() {
  document.getElementById('dropdown').style.display = 'none';
  document.getElementById('mainMenu').style.display = 'none';
  document.getElementById('recentMenu').style.display = 'none';
}
