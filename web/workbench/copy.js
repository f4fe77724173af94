// The copy button: converts the article in the preview frame for the current platform
// and puts the result on the clipboard. Uses the controller's `platform`,
// `frameWindow` and `setButtonIcon` (main.js).

import { workbench } from './controller.js';
import { frameWindow } from './frames.js';
import { bridge } from '../utils.js';
import { copyTargetOf } from '../publish/copy-targets.js';

export const COPY_CONFIRMATION_MS = 1000;
let copyIconTimer = null;

// Completes once the button shows the check mark; the clipboard icon returns by timer.
// A failed conversion or clipboard write shows nothing and leaves the icon as it is.
// An empty result is copied too, so that a paste never gives what was copied before.
export async function onCopy(button) {
  const target = copyTargetOf(workbench().platform);
  try {
    const text = await frameWindow('rightFrame')[target.converter]();
    if (typeof text !== 'string') throw new Error('the converter gave no text');
    await bridge().invokeCommand(target.command, { text });
  } catch (error) {
    console.error('复制失败:', error);
    return;
  }
  clearTimeout(copyIconTimer);
  workbench().setButtonIcon(button, 'checkIcon');
  copyIconTimer = setTimeout(() => workbench().setButtonIcon(button, 'clipboardIcon'), COPY_CONFIRMATION_MS);
}
