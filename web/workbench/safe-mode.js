// The safe start of the main window. When its web process has ended twice in a short
// time (a style sheet the engine cannot handle, say, kept as the article or the theme),
// the host loads this page with "?safe=1": an address that only the host loads, out of
// any article's reach. The page then puts the kept article in the editor but does not
// render it, shows the platform's default theme in place of a custom one (the stored
// choice stays), and says what happened. The writer may edit, choose or delete themes
// meanwhile; "继续预览" goes on. Going on tells the host, which then needs two more ends
// before the next safe start, so an article that still ends the process comes back
// here instead of looping.
// Uses the controller's state and actions (main.js).

import { workbench } from './controller.js';
import { reportReadError } from '../core/message-box.js';
import { bridge } from '../utils.js';
import { updateThemePreview } from './theme-editor.js';
import { isCustomThemeId } from './theme-repository.js';

let safeMode = new URLSearchParams(location.search).get('safe') === '1';

export function inSafeMode() {
  return safeMode;
}

// The theme text the preview gets for `themeId` whose text is `text`: while safe, a
// custom theme gives way to the current platform's default theme.
export async function themeTextForPreview(themeId, text) {
  if (!safeMode || !isCustomThemeId(themeId)) return text;
  return workbench().getThemeText(`${workbench().platform}_default`);
}

// The writer goes on: the host forgets the ends first, so that a render that ends the
// process again counts anew; then the preview gets the theme and the article.
export async function leaveSafeMode() {
  if (!safeMode) return;
  safeMode = false;
  document.getElementById('safeModeMessage').hidden = true;
  history.replaceState(null, '', location.pathname);
  try {
    await bridge().leaveSafeMode();
  } catch (error) {
    console.error('Could not tell the host that the preview goes on:', error);
  }
  try {
    await workbench().onUpdate();
  } catch (error) {
    await reportReadError(error, 'Error reading file');
  }
  workbench().onContentChange();
  updateThemePreview();
}

document.getElementById('leaveSafeModeButton').addEventListener('click', () => leaveSafeMode());
document.getElementById('safeModeMessage').hidden = !safeMode;
