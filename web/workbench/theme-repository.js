// The store of the user's own themes: table CustomTheme in data.db, and the theme a
// start restores.

import { bridge } from '../utils.js';
import { workbench } from './controller.js';
import { errorText, reportFailure } from '../core/message-box.js';

export const themeDatabase = 'sqlite:data.db';
export const customThemePrefix = 'customTheme';
export const customThemeName = '自定义主题';
export const maxCustomThemes = 3;

// A custom theme's id is the prefix followed by its row's id.
export function isCustomThemeId(themeId) {
  return themeId.startsWith(customThemePrefix);
}

export function customThemeRowId(themeId) {
  return themeId.slice(customThemePrefix.length);
}

export const customThemeTable = `CREATE TABLE IF NOT EXISTS CustomTheme (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  content TEXT NOT NULL,
  createdAt TEXT NOT NULL
);`;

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

// Puts another reader of a stored theme in its place (tests make reads hang or fail).
export function replaceGetCustomThemeById(replacement) {
  getCustomThemeById = replacement;
}

// The stored style sheet of a custom theme, or null when no row has that id.
export async function getCustomThemeById(id) {
  await openThemeDatabase();
  const rows = await selectThemeRows('SELECT * FROM CustomTheme WHERE id = ?;', [String(id)]);
  return rows && rows.length > 0 ? rows[0].content : null;
}

// The theme to restore at start and its text: a stored custom theme whose row is gone
// gives way to the default theme.
export async function resolveStoredTheme(themeId) {
  if (isCustomThemeId(themeId)) {
    const text = await getCustomThemeById(customThemeRowId(themeId));
    if (text !== null) return { id: themeId, text };
    themeId = 'gzh_default';
  }
  return { id: themeId, text: await workbench().getThemeText(themeId) };
}

// The store keeps no message of its own in the list; a database that fails is said
// in one sentence, with the engine's text.
export function reportThemeStoreError(sentence, error) {
  return reportFailure(`${sentence}:`, error, { text: `${sentence}：${errorText(error)}` });
}
