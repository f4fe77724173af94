// The menu's actions on files and windows: opening an article (workbench/file-session.js
// does the rest), the About window, and the settings dialog and its saving.

import { bridge } from '../utils.js';
import { reportFailure, reportReadError, showMessage } from '../core/message-box.js';
import { frameWindow } from './frames.js';
import { hideMenu, modalOptions } from './menus.js';
import { openArticleFile } from './file-session.js';

export async function openMarkdownFile() {
  let path;
  try {
    path = await bridge().openFileDialog({
      multiple: false,
      filters: [{ name: 'Markdown', extensions: ['md', 'markdown'] }],
    });
  } catch (error) {
    await reportReadError(error, '文件读取失败');
    return;
  }
  if (path) await openArticleFile(path);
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
