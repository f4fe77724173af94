// The question before the article with unsaved changes gives way to another file:
// "保存", "不保存" or "取消"; closing the dialog any other way cancels.

import { modalOptions } from './menus.js';

const answers = { unsavedSaveButton: 'save', unsavedDiscardButton: 'discard', unsavedCancelButton: 'cancel' };
let chosen = 'cancel';
let bound = false;

function bindButtons() {
  if (bound) return;
  bound = true;
  for (const [id, answer] of Object.entries(answers)) {
    document.getElementById(id).addEventListener('click', (event) => {
      event.preventDefault();
      chosen = answer;
      MicroModal.close('modal-unsaved');
    });
  }
}

// Completes with 'save', 'discard' or 'cancel'.
export function askUnsavedChanges() {
  bindButtons();
  chosen = 'cancel';
  return new Promise((resolve) => {
    MicroModal.show('modal-unsaved', { ...modalOptions, onClose: () => resolve(chosen) });
  });
}
