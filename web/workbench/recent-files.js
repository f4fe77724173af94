// The menu of recently opened Markdown files, from the desktop's own list, which
// the file manager and other programs share.

import { bridge } from '../utils.js';
import { reportReadError, showMessage } from '../core/message-box.js';
import { fileNameOf } from '../core/article-file.js';
import { openArticleFile } from './file-session.js';

export function hideRecentMenu() {
  document.getElementById('recentMenu').style.display = 'none';
}

// Shows the list beside the menu item that was pressed.
export async function showRecentMenu(anchor) {
  const menu = document.getElementById('recentMenu');
  let paths = [];
  try {
    paths = await bridge().recentFiles();
  } catch (error) {
    console.error('Could not read the recent files:', error);
  }
  menu.replaceChildren();
  if (paths.length === 0) {
    const empty = document.createElement('span');
    empty.className = 'recent-empty';
    empty.textContent = '无';
    menu.append(empty);
  }
  for (const path of paths) {
    const link = document.createElement('a');
    link.href = '#';
    link.className = 'dropdown-link recent-file';
    link.textContent = fileNameOf(path);
    link.title = path;
    link.dataset.path = path;
    link.addEventListener('click', (event) => {
      event.preventDefault();
      hideRecentMenu();
      openRecentFile(path);
    });
    menu.append(link);
  }
  const box = anchor.getBoundingClientRect();
  const width = 260;
  const left = box.right + width < window.innerWidth ? box.right + 4 : Math.max(0, box.left - width - 4);
  menu.style.left = `${left}px`;
  menu.style.top = `${box.top}px`;
  menu.style.display = 'block';
}

export async function openRecentFile(path) {
  let readable;
  try {
    readable = await bridge().openRecentFile(path);
  } catch (error) {
    await reportReadError(error, '文件读取失败');
    return false;
  }
  if (readable === null) {
    await showMessage(`文件已不存在，已从最近打开中移除：${path}`);
    return false;
  }
  return openArticleFile(readable);
}
