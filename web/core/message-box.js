// The message box of the host, and the way failures are told in it.

import { bridge } from '../utils.js';

// The failure's text: "Error: message" for raised errors, the bridge's own text otherwise.
export function errorText(error) {
  return String(error);
}

export function showMessage(text, title) {
  const box = title === undefined ? bridge().showMessage(text) : bridge().showMessage(text, title);
  return box.catch((failure) => console.error('Could not show message box:', failure));
}

export async function reportReadError(error, title) {
  console.error('Error reading file:', error);
  await showMessage(errorText(error), title);
}
