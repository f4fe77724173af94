// The question before the article with unsaved changes gives way to another file:
// "保存", "不保存" or "取消"; and the one before a save over a version of the file
// written elsewhere: "覆盖" or "取消". Closing the dialog any other way cancels.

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

// The dialog with `text` and the buttons' labels (a null label hides its button).
async function ask(text, labels) {
  bindButtons();
  await lastQuestionClosed();
  chosen = 'cancel';
  document.getElementById('modal-unsaved-text').textContent = text;
  for (const [id, answer] of Object.entries(answers)) {
    const button = document.getElementById(id);
    button.textContent = labels[answer] ?? '';
    button.hidden = labels[answer] === null;
  }
  return new Promise((resolve) => {
    MicroModal.show('modal-unsaved', { ...modalOptions, onClose: () => resolve(chosen) });
  });
}

// Completes with 'save', 'discard' or 'cancel'.
export function askUnsavedChanges() {
  return ask('当前文章有未保存的修改', { save: '保存', discard: '不保存', cancel: '取消' });
}

// Before a save would replace a version of the file written elsewhere: 'save' to
// write over it, 'cancel' to leave it.
export function askOverwriteChangedFile(notText) {
  const what = notText ? '文件已在别处被修改，且不是 UTF-8 文本' : '文件已在别处被修改';
  return ask(`${what}。仍要用当前内容覆盖它吗？`, { save: '覆盖', discard: null, cancel: '取消' });
}
