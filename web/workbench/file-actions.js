// The menu's actions on files and windows: opening an article, the About window, and the
// settings dialog and its saving.

import { bridge, readAsText } from '../utils.js';
import { reportFailure, reportReadError, showMessage } from '../core/message-box.js';
import { setArticleFile } from '../core/article-file.js';
import { frameWindow } from './frames.js';
import { hideMenu, modalOptions } from './menus.js';

export async function openMarkdownFile() {
  try {
    const path = await bridge().openFileDialog({
      multiple: false,
      filters: [{ name: 'Markdown', extensions: ['md', 'markdown'] }],
    });
    if (!path) return;
    const text = await readAsText(path);
    // Before the text, so that its first rendering finds its images.
    setArticleFile(path);
    frameWindow('leftFrame').setContent(text);
  } catch (error) {
    await reportReadError(error, '文件读取失败');
  }
}

export function openAbout() {
  return bridge()
    .emitWindowEvent('open-about')
    .catch((error) => console.error('Could not open the About window:', error));
}

export function openSettings() {
  MicroModal.show('modal-settings', modalOptions);
  hideMenu();
}

export async function saveSettings() {
  try {
    await frameWindow('settingsFrame').saveSettings();
  } catch (error) {
    await reportFailure('Error saving settings:', error);
    return;
  }
  await showMessage('保存成功');
}
