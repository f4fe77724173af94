// The Markdown file the article belongs to, and whether the editor holds changes
// not yet written to it. The host keeps both beside the kept article (it alone
// decides which file a page may write), so that after a restart or a crash the
// writer sees the same file and marker and can still save; local storage holds a
// copy for the pages that read it before the host has answered.
//
// The editor works on text with "\n" line breaks and no byte-order mark; the file
// keeps its own form (each unedited line its own ending), which the host puts back
// when it saves (files/text_save.h).

import { bridge } from '../utils.js';
import { folderOfPath, setArticleFolder } from './local-image-address.js';
import { renewUnsavedArticleIdentity } from './article-identity.js';
import { STORED_KEYS } from './stored-keys.js';

export const articleFileKey = STORED_KEYS.articleFile;
export const articleUnsavedKey = STORED_KEYS.articleUnsaved;

const state = { file: undefined, unsaved: false };

function loaded() {
  if (state.file === undefined) {
    const file = localStorage.getItem(articleFileKey);
    state.file = file && file.startsWith('/') ? file : null;
    state.unsaved = state.file !== null && localStorage.getItem(articleUnsavedKey) === 'true';
  }
  return state;
}

function store() {
  try {
    if (state.file === null) localStorage.removeItem(articleFileKey);
    else localStorage.setItem(articleFileKey, state.file);
    if (state.unsaved) localStorage.setItem(articleUnsavedKey, 'true');
    else localStorage.removeItem(articleUnsavedKey);
  } catch (error) {
    console.warn('Could not store the article file:', error);
  }
  // Told to the host in order; a refusal (a path it never granted) is logged.
  let told;
  try {
    told = bridge().keepArticleSource(state.file, state.unsaved);
  } catch (error) {
    told = Promise.reject(error);
  }
  return Promise.resolve(told).catch((error) => {
    console.error('Could not keep the article file:', error);
    throw error;
  });
}

// The absolute path of the article's file, or null for an article of its own.
export function getArticleFile() {
  return loaded().file;
}

// The article now belongs to `path` (null: to no file), with nothing unsaved; its
// folder is where relative image addresses are looked up. Completes once the host
// has taken it; fails when the host refuses the path.
export function setArticleFile(path) {
  const file = typeof path === 'string' && path.startsWith('/') ? path : null;
  loaded();
  state.file = file;
  state.unsaved = false;
  // Each article started without a file is an article of its own.
  if (file === null) renewUnsavedArticleIdentity();
  setArticleFolder(file === null ? null : folderOfPath(file));
  return store();
}

export function isArticleUnsaved() {
  return loaded().unsaved && state.file !== null;
}

// Kept only on a change, not at every keystroke.
export function setArticleUnsaved(unsaved) {
  loaded();
  const value = Boolean(unsaved) && state.file !== null;
  if (value === state.unsaved) return Promise.resolve();
  state.unsaved = value;
  return store().catch(() => {});
}

// The host's record wins over local storage's, which a crash may have left older.
export async function restoreArticleFile() {
  try {
    const record = await bridge().loadArticleSource();
    if (record && typeof record === 'object') {
      state.file = typeof record.file === 'string' ? record.file : null;
      state.unsaved = record.unsaved === true && state.file !== null;
    }
  } catch (error) {
    console.error('Could not read the article file:', error);
    loaded();
  }
  if (state.file !== null) setArticleFolder(folderOfPath(state.file));
  return { file: state.file, unsaved: state.unsaved };
}

// ---------------------------------------------------------------------------
// Pure helpers

// A file's text as the editor holds it: no byte-order mark, "\n" line breaks. A
// lone "\r" is no line break (the editor breaks lines at "\n" only) and stays.
export function editorTextOf(fileText) {
  const text = fileText.startsWith('\uFEFF') ? fileText.slice(1) : fileText;
  return text.replace(/\r\n/g, '\n');
}

// Whether two of the host's file stamps name the same version: both missing, or
// the same bytes (a file only touched is the same version).
export function sameFileVersion(a, b) {
  if (!a || !b || typeof a !== 'object' || typeof b !== 'object') return false;
  if (a.exists !== b.exists) return false;
  return !a.exists || (a.size === b.size && a.hash === b.hash);
}

export function fileNameOf(path) {
  if (typeof path !== 'string') return '';
  return path.slice(path.lastIndexOf('/') + 1);
}

// "post.md — Tavrin", "● post.md — Tavrin" with changes not yet written, "Tavrin".
export function windowTitleOf(file, unsaved) {
  if (!file) return 'Tavrin';
  return `${unsaved ? '● ' : ''}${fileNameOf(file)} — Tavrin`;
}

export function isMarkdownPath(path) {
  return /\.(md|markdown)$/i.test(path);
}
