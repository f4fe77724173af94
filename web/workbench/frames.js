// The main window's frames: each pane is a page of its own, reached by its frame's id.

export const appOrigin = location.origin;


export function frameWindow(id) {
  const frame = document.getElementById(id);
  return frame ? frame.contentWindow : null;
}

export function postToFrame(id, message) {
  const target = frameWindow(id);
  if (target) target.postMessage(message, appOrigin);
}
