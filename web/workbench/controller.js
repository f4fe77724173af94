// What the workbench's pieces (the theme list and editor, the copy button, the safe
// start) need of the main window's controller: its state, read through getters, and its
// actions. main.js hands the object in once when it loads, so that no piece imports the
// controller above it or reads its variables.

let controller = null;

export function setWorkbenchController(api) {
  controller = api;
}

export function workbench() {
  return controller;
}
