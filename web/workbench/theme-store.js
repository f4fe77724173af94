// The WeChat theme list and the store of the user's own themes (table CustomTheme
// in data.db), with the theme editor dialog and its help bubble. Shares the
// controller's state in main.js.

import { bridge, builtinThemes, readAsText } from '../utils.js';
import { changeTheme, customThemeDraft, errorText, frameWindow, getThemeText, hideThemeOverlay, markSelectedTheme, modalOptions, reportReadError, selectedCustomTheme, selectedTheme, setCustomThemeDraft, setSelectedCustomTheme, setSelectedTheme, showMessage } from '../main.js';
import { maxThemeSheetLength, maxThemeSheetSizeText } from '../core/theme-limits.js';
import { safeMode } from './safe-mode.js';

export const themeDatabase = 'sqlite:data.db';
export const customThemePrefix = 'customTheme';
export const customThemeName = '自定义主题';
export const maxCustomThemes = 3;

export const customThemeTable = `CREATE TABLE IF NOT EXISTS CustomTheme (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  content TEXT NOT NULL,
  createdAt TEXT NOT NULL
);`;

export let hideTimeout = null;

// Whether the draft holds the text the editor was opened on. Until it does (the editor
// page still loading, the theme's row not read yet or not readable, a theme too large
// to show), saving would write an empty or stray text over the stored theme.
export let customThemeDraftReady = false;

// ---- Database ------------------------------------------------------------------------

export async function openThemeDatabase() {
  await bridge().invokeCommand('openDatabase', { db: themeDatabase });
}

export function runThemeStatement(query, values) {
  return bridge().invokeCommand('executeStatement', { db: themeDatabase, query, values });
}

export function selectThemeRows(query, values) {
  return bridge().invokeCommand('selectRows', { db: themeDatabase, query, values });
}

export async function readCustomThemes() {
  await openThemeDatabase();
  await runThemeStatement(customThemeTable, []);
  return selectThemeRows('SELECT * FROM CustomTheme', []);
}

// The stored style sheet of a custom theme, or null when no row has that id.
// Puts another reader of a stored theme in its place (tests make reads hang or fail).
export function replaceGetCustomThemeById(replacement) {
  getCustomThemeById = replacement;
}

export async function getCustomThemeById(id) {
  await openThemeDatabase();
  const rows = await selectThemeRows('SELECT * FROM CustomTheme WHERE id = ?;', [String(id)]);
  return rows && rows.length > 0 ? rows[0].content : null;
}

// The theme to restore at start and its text: a stored custom theme whose row is gone
// gives way to the default theme.
export async function resolveStoredTheme(themeId) {
  if (themeId.startsWith(customThemePrefix)) {
    const text = await getCustomThemeById(themeId.slice(customThemePrefix.length));
    if (text !== null) return { id: themeId, text };
    themeId = 'gzh_default';
  }
  return { id: themeId, text: await getThemeText(themeId) };
}

// The store keeps no message of its own in the list; a database that fails is said
// in one sentence, with the engine's text.
export function reportThemeStoreError(sentence, error) {
  console.error(`${sentence}:`, error);
  return showMessage(`${sentence}：${errorText(error)}`);
}

// ---- Theme list ------------------------------------------------------------------------

export function themeListItem(id, name, credit) {
  const item = document.createElement('li');
  item.id = id;
  for (const text of [name, credit]) {
    const span = document.createElement('span');
    span.textContent = text;
    item.appendChild(span);
  }
  return item;
}

export function iconSpan(symbolId, width, height, onClick) {
  const span = document.createElement('span');
  const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svg.setAttribute('width', String(width));
  svg.setAttribute('height', String(height));
  svg.setAttribute('aria-hidden', 'true');
  const use = document.createElementNS('http://www.w3.org/2000/svg', 'use');
  use.setAttribute('href', `#${symbolId}`);
  svg.appendChild(use);
  span.appendChild(svg);
  span.addEventListener('click', onClick);
  return span;
}

export function customThemeItem(row, first) {
  const item = document.createElement('li');
  item.id = `${customThemePrefix}${row.id}`;
  if (first) item.classList.add('border-li');
  const name = document.createElement('span');
  name.textContent = row.name;
  item.append(name, iconSpan('editIcon', 12, 16, () => showCssEditor(String(row.id))));
  return item;
}

export function createThemeItem() {
  const item = document.createElement('li');
  item.id = 'create-theme';
  item.classList.add('border-li');
  const label = document.createElement('span');
  label.textContent = '创建新主题';
  item.append(label, iconSpan('plusIcon', 14, 14, () => showCssEditor()));
  return item;
}

export function calcHeight(count) {
  return 240 + 25 * Math.min(count, 2);
}

// Builds the theme list afresh. Marking the current theme is left to the caller. When
// the database fails, the list holds the built-in themes only.
export async function loadCustomThemes() {
  const list = document.getElementById('gzhThemeSelector');
  const overlay = document.getElementById('themeOverlay');
  list.replaceChildren();
  for (const theme of builtinThemes) {
    list.appendChild(themeListItem(theme.id, theme.name, theme.author));
  }
  let rows = [];
  try {
    rows = await readCustomThemes();
  } catch (error) {
    rows = null;
    reportThemeStoreError('无法读取自定义主题', error);
  }
  for (const [index, row] of (rows || []).entries()) list.appendChild(customThemeItem(row, index === 0));
  if (rows && rows.length > 0) {
    overlay.style.height = `${calcHeight(rows.length)}px`;
  } else {
    overlay.style.removeProperty('height');
  }
  for (const item of list.querySelectorAll('li')) {
    item.addEventListener('click', () => {
      for (const other of list.querySelectorAll('li')) other.classList.remove('selected');
      item.classList.add('selected');
      changeTheme(item.id);
    });
  }
  if (rows && rows.length < maxCustomThemes) list.appendChild(createThemeItem());
}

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
  setSelectedCustomTheme(id ? String(id) : '');
  setCustomThemeDraft('');
  setDraftReady(false);
  // A fresh editor page, which announces itself with onReadyCss.
  document.getElementById('cssLeftFrame').src = '/css_editor.html';
  if (selectedCustomTheme) {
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
    draft = selectedCustomTheme
      ? (await getCustomThemeById(selectedCustomTheme)) ?? ''
      : await getThemeText(selectedTheme || 'gzh_default');
  } catch (error) {
    await reportReadError(error, 'Error reading file');
    return;
  }
  const editor = frameWindow('cssLeftFrame');
  if (draft.length > maxThemeSheetLength) {
    editor.setContent(oversizedThemeNotice(draft, Boolean(selectedCustomTheme)));
    return;
  }
  setCustomThemeDraft(draft);
  setDraftReady(true);
  editor.setContent(draft);
}

// After a safe start the draft, a custom theme, waits until the writer goes on.
export function updateThemePreview() {
  if (safeMode) return;
  const preview = frameWindow('cssRightFrame');
  if (preview && typeof preview.setCss === 'function') preview.setCss(customThemeDraft);
}

// A save that fails keeps the dialog open, so nothing typed is lost.
export async function saveCustomTheme() {
  if (!customThemeDraftReady) return;
  if (customThemeDraft.length > maxThemeSheetLength) {
    await showMessage(`主题超过 ${maxThemeSheetSizeText}，无法保存。请删减后再保存。`, '无法保存自定义主题');
    return;
  }
  const savedAt = new Date().toISOString();
  try {
    await openThemeDatabase();
    if (selectedCustomTheme) {
      await runThemeStatement('UPDATE CustomTheme SET content = ?, createdAt = ? WHERE id = ?;',
        [customThemeDraft, savedAt, selectedCustomTheme]);
    } else {
      await runThemeStatement('INSERT INTO CustomTheme (name, content, createdAt) VALUES (?, ?, ?);',
        [customThemeName, customThemeDraft, savedAt]);
    }
  } catch (error) {
    await reportThemeStoreError('无法保存自定义主题', error);
    return;
  }
  MicroModal.close('modal-css-editor');
  await loadCustomThemes();
  markSelectedTheme();
  await changeTheme(selectedTheme);
}

export async function deleteCustomTheme() {
  if (selectedCustomTheme) {
    try {
      await openThemeDatabase();
      await runThemeStatement('DELETE FROM CustomTheme WHERE id = ?;', [selectedCustomTheme]);
    } catch (error) {
      await reportThemeStoreError('无法删除自定义主题', error);
      return;
    }
  }
  MicroModal.close('modal-css-editor');
  await loadCustomThemes();
  setSelectedTheme('gzh_default');
  markSelectedTheme();
  await changeTheme('gzh_default');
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
    setCustomThemeDraft(editor.getContent());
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

bindHelpBubble();
