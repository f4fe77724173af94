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

// How a failure reaches the writer: a line in the log with the failure itself, then
// the message box with `text` (by default the failure's own text). Completes once the
// box is closed, or could not be shown (which is logged).
export async function reportFailure(logLine, error, { title, text = errorText(error) } = {}) {
  console.error(logLine, error);
  await showMessage(text, title);
}

export function reportReadError(error, title) {
  return reportFailure('Error reading file:', error, { title });
}
