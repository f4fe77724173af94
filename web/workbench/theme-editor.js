// The theme editor dialog: the CSS pane and the sample preview, the draft, saving,
// deleting and importing a theme, and the dialog's help bubble. Shares the controller's
// theme state in main.js.

import { bridge, readAsText } from '../utils.js';
import { workbench } from './controller.js';
import { frameWindow } from './frames.js';
import { hideThemeOverlay, modalOptions } from './menus.js';
import { reportReadError, showMessage } from '../core/message-box.js';
import { maxThemeSheetLength, maxThemeSheetSizeText } from '../core/theme-limits.js';
import { inSafeMode } from './safe-mode.js';
import { customThemeName, getCustomThemeById, openThemeDatabase, reportThemeStoreError, runThemeStatement } from './theme-repository.js';
import { loadCustomThemes } from './theme-list.js';

let hideTimeout = null;

// Whether the draft holds the text the editor was opened on. Until it does (the editor
// page still loading, the theme's row not read yet or not readable, a theme too large
// to show), saving would write an empty or stray text over the stored theme.
let customThemeDraftReady = false;

// ---- Theme editor dialog -----------------------------------------------------------------

// The editor's sample article loads its own typesetter, which at start would compete
// with the workbench's first article: it is loaded when the theme list is first opened
// (a step ahead of the editor) or with the editor, and shows the draft once loaded.
export function loadThemePreviewFrame() {
  const preview = document.getElementById('cssRightFrame');
  if (preview.getAttribute('src')) return;
  preview.addEventListener('load', () => updateThemePreview());
  preview.src = '/css_preview.html';
}

// Opens the editor on a stored theme (its row id) or, without one, to create a theme.
export function showCssEditor(id) {
  loadThemePreviewFrame();
  const oldDeleteButton = document.getElementById('btnDeleteTheme');
  if (oldDeleteButton) oldDeleteButton.remove();
  workbench().setSelectedCustomTheme(id ? String(id) : '');
  workbench().setCustomThemeDraft('');
  setDraftReady(false);
  // A fresh editor page, which announces itself with onReadyCss.
  document.getElementById('cssLeftFrame').src = '/css_editor.html';
  if (workbench().selectedCustomTheme) {
    const button = document.createElement('button');
    button.id = 'btnDeleteTheme';
    button.type = 'button';
    button.className = 'modal__btn modal__btn-delete';
    button.textContent = '删除';
    button.addEventListener('click', () => deleteCustomTheme());
    const footer = document.getElementById('footerButtonContainer');
    footer.insertBefore(button, footer.firstChild);
  }
  MicroModal.show('modal-css-editor', modalOptions);
  hideThemeOverlay();
}

export function setDraftReady(ready) {
  customThemeDraftReady = ready;
  document.getElementById('saveThemeButton').disabled = !ready;
}

// The editor shows a theme past the size limit as a notice instead: its text would hold
// the window for minutes. The theme can still be deleted, or replaced by an import.
export function oversizedThemeNotice(text, editing) {
  const size = `${(text.length / (1024 * 1024)).toFixed(1)} MB`;
  const theme = editing ? '这个主题' : '当前主题';
  const way = editing ? '可以点击“删除”删除它，或导入一个样式表文件来代替它。' : '可以导入一个样式表文件作为新主题。';
  return `/* ${theme}有 ${size}，超过了 ${maxThemeSheetSizeText} 的上限，无法在编辑器中打开。\n   ${way} */\n`;
}

// Answers the editor page's announcement with the text to edit: the stored theme, or
// for a new theme a copy of the theme in use, read afresh from its source. A read that
// fails leaves saving impossible, so the stored theme stays as it was.
export async function loadCustomTheme() {
  let draft;
  try {
    draft = workbench().selectedCustomTheme
      ? (await getCustomThemeById(workbench().selectedCustomTheme)) ?? ''
      : await workbench().getThemeText(workbench().selectedTheme || 'gzh_default');
  } catch (error) {
    await reportReadError(error, 'Error reading file');
    return;
  }
  const editor = frameWindow('cssLeftFrame');
  if (draft.length > maxThemeSheetLength) {
    editor.setContent(oversizedThemeNotice(draft, Boolean(workbench().selectedCustomTheme)));
    return;
  }
  workbench().setCustomThemeDraft(draft);
  setDraftReady(true);
  editor.setContent(draft);
}

// After a safe start the draft, a custom theme, waits until the writer goes on.
export function updateThemePreview() {
  if (inSafeMode()) return;
  const preview = frameWindow('cssRightFrame');
  if (preview && typeof preview.setCss === 'function') preview.setCss(workbench().customThemeDraft);
}

// A save that fails keeps the dialog open, so nothing typed is lost.
export async function saveCustomTheme() {
  if (!customThemeDraftReady) return;
  if (workbench().customThemeDraft.length > maxThemeSheetLength) {
    await showMessage(`主题超过 ${maxThemeSheetSizeText}，无法保存。请删减后再保存。`, '无法保存自定义主题');
    return;
  }
  const savedAt = new Date().toISOString();
  try {
    await openThemeDatabase();
    if (workbench().selectedCustomTheme) {
      await runThemeStatement('UPDATE CustomTheme SET content = ?, createdAt = ? WHERE id = ?;',
        [workbench().customThemeDraft, savedAt, workbench().selectedCustomTheme]);
    } else {
      await runThemeStatement('INSERT INTO CustomTheme (name, content, createdAt) VALUES (?, ?, ?);',
        [customThemeName, workbench().customThemeDraft, savedAt]);
    }
  } catch (error) {
    await reportThemeStoreError('无法保存自定义主题', error);
    return;
  }
  MicroModal.close('modal-css-editor');
  await loadCustomThemes();
  workbench().markSelectedTheme();
  await workbench().changeTheme(workbench().selectedTheme);
}

export async function deleteCustomTheme() {
  if (workbench().selectedCustomTheme) {
    try {
      await openThemeDatabase();
      await runThemeStatement('DELETE FROM CustomTheme WHERE id = ?;', [workbench().selectedCustomTheme]);
    } catch (error) {
      await reportThemeStoreError('无法删除自定义主题', error);
      return;
    }
  }
  MicroModal.close('modal-css-editor');
  await loadCustomThemes();
  workbench().setSelectedTheme('gzh_default');
  workbench().markSelectedTheme();
  await workbench().changeTheme('gzh_default');
}

// Imports a style sheet file into the editor, converted to the article's theme layout.
// Stored only when the user saves.
export async function openCssFile() {
  try {
    const path = await bridge().openFileDialog({
      multiple: false,
      filters: [{ name: 'Stylesheet', extensions: ['css'] }],
    });
    if (!path) return;
    const text = await readAsText(path);
    const editor = frameWindow('cssLeftFrame');
    await editor.loadCss(text);
    // The imported text is the user's choice, also over an editor that could not be filled.
    workbench().setCustomThemeDraft(editor.getContent());
    setDraftReady(true);
  } catch (error) {
    await reportReadError(error, '文件读取失败');
  }
}

// ---- Help bubble ---------------------------------------------------------------------------

// The bubble stays while the pointer travels from the icon into it.
export function bindHelpBubble() {
  const help = document.getElementById('helpButton');
  const bubble = document.getElementById('bubbleBox');
  const cancelHide = () => {
    clearTimeout(hideTimeout);
    hideTimeout = null;
  };
  help.addEventListener('mouseenter', () => {
    cancelHide();
    bubble.style.display = 'block';
  });
  help.addEventListener('mouseleave', () => {
    cancelHide();
    hideTimeout = setTimeout(() => {
      bubble.style.display = 'none';
    }, 200);
  });
  bubble.addEventListener('mouseenter', cancelHide);
  bubble.addEventListener('mouseleave', () => {
    bubble.style.display = 'none';
  });
}
