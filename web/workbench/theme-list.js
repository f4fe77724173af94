// The WeChat theme list of the main window: the built-in themes and the user's own, with
// the entries that open the theme editor.

import { builtinThemes } from '../utils.js';
import { workbench } from './controller.js';
import { customThemePrefix, maxCustomThemes, readCustomThemes, reportThemeStoreError } from './theme-repository.js';
import { showCssEditor } from './theme-editor.js';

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
      workbench().changeTheme(item.id);
    });
  }
  if (rows && rows.length < maxCustomThemes) list.appendChild(createThemeItem());
}
