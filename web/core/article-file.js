// The Markdown file the article belongs to, kept beside the article: its absolute path,
// or null for an article written here without one. Setting it also sets the folder
// the article's relative image paths are read from.

import { folderOfPath, setArticleFolder } from './local-image-address.js';
import { STORED_KEYS } from './stored-keys.js';

export function getArticleFile() {
  const path = localStorage.getItem(STORED_KEYS.articleFile);
  return path && path.startsWith('/') ? path : null;
}

export function setArticleFile(path) {
  const file = typeof path === 'string' && path.startsWith('/') ? path : null;
  try {
    if (file) localStorage.setItem(STORED_KEYS.articleFile, file);
    else localStorage.removeItem(STORED_KEYS.articleFile);
  } catch (error) {
    console.warn('Could not store the article file:', error);
  }
  setArticleFolder(folderOfPath(file));
}
