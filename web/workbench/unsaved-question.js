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

// The dialog keeps its open class until its closing fade ends, and then drops it even
// if it was shown again meanwhile: a question asked during the fade waits for it.
async function lastQuestionClosed() {
  const modal = document.getElementById('modal-unsaved');
  for (let waited = 0; modal.classList.contains('is-open') && waited < 2000; waited += 20) {
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Completes with 'save', 'discard' or 'cancel'.
export async function askUnsavedChanges() {
  bindButtons();
  await lastQuestionClosed();
  chosen = 'cancel';
  return new Promise((resolve) => {
    MicroModal.show('modal-unsaved', { ...modalOptions, onClose: () => resolve(chosen) });
  });
}
