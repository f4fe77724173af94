// An article without a file has an identity of its own, so that what is kept for it
// elsewhere (the draft it made in the WeChat draft box) follows that article and no
// other, whatever its title. Kept in local storage with the kept article; a new one is
// made whenever the editor starts an article without a file.

import { STORED_KEYS } from './stored-keys.js';

function newIdentity() {
  if (globalThis.crypto?.randomUUID) return globalThis.crypto.randomUUID();
  return `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
}

export function unsavedArticleIdentity() {
  let identity = localStorage.getItem(STORED_KEYS.unsavedArticleIdentity);
  if (!identity) {
    identity = newIdentity();
    localStorage.setItem(STORED_KEYS.unsavedArticleIdentity, identity);
  }
  return identity;
}

export function renewUnsavedArticleIdentity() {
  localStorage.setItem(STORED_KEYS.unsavedArticleIdentity, newIdentity());
}
