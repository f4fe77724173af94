// The look an export takes: the theme (by id or, for a saved custom theme, by name),
// the highlight sheet and the code-block settings, chosen as the main window chooses
// them for a platform.

import { defaultCodeblockSettings, getCodeblockSettings } from '../utils.js';
import { customThemePrefix, getCustomThemeById, readCustomThemes } from '../workbench/theme-repository.js';
import { STORED_KEYS } from '../core/stored-keys.js';

export class UnknownThemeError extends Error {}

async function fetchText(path) {
  const response = await fetch(path);
  if (!response.ok) throw new Error(`${path}: ${response.status}`);
  return response.text();
}

async function builtInThemeText(id) {
  if (!/^[a-z0-9_]+$/.test(id)) return null;
  const response = await fetch(`themes/${id}.css`);
  return response.ok ? response.text() : null;
}

// The theme's text for `platform`: the named one, else WeChat's stored choice, else
// the platform's default.
async function themeText(name, platform) {
  if (platform !== 'gzh') return fetchText(`themes/${platform}_default.css`);
  if (!name) {
    const stored = localStorage.getItem(STORED_KEYS.gzhTheme) || 'gzh_default';
    if (stored.startsWith(customThemePrefix)) {
      const text = await getCustomThemeById(stored.slice(customThemePrefix.length));
      if (text !== null) return text;
    }
    return (await builtInThemeText(stored)) ?? fetchText('themes/gzh_default.css');
  }
  const builtIn = await builtInThemeText(name);
  if (builtIn !== null) return builtIn;
  const custom = (await readCustomThemes()).find((row) => row.name === name || `${customThemePrefix}${row.id}` === name);
  if (custom) return custom.content;
  throw new UnknownThemeError(`unknown theme ${name}`);
}

export async function exportLook({ theme, platform }) {
  const settings = platform === 'gzh' ? getCodeblockSettings() : { ...defaultCodeblockSettings };
  return {
    themeText: await themeText(theme, platform),
    highlightCss: await fetchText(`vendor/highlight/styles/${settings.hightlightTheme}.min.css`),
    codeblockSettings: settings,
  };
}
