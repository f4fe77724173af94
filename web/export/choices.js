// The export choices the program keeps: the PDF's paper (A4 unless Letter was chosen)
// and whether the standalone page embeds web pictures. The menu and the command line
// read the same ones.

import { STORED_KEYS } from '../core/stored-keys.js';

export const PAPER_NAMES = Object.freeze({ a4: 'A4', letter: 'Letter' });

export function keptPaper() {
  const paper = localStorage.getItem(STORED_KEYS.pdfPaper);
  return Object.hasOwn(PAPER_NAMES, paper) ? paper : 'a4';
}

export function keepPaper(paper) {
  localStorage.setItem(STORED_KEYS.pdfPaper, Object.hasOwn(PAPER_NAMES, paper) ? paper : 'a4');
}

export function keptEmbedWebPictures() {
  return localStorage.getItem(STORED_KEYS.embedWebPictures) === 'true';
}

export function keepEmbedWebPictures(embed) {
  localStorage.setItem(STORED_KEYS.embedWebPictures, embed ? 'true' : 'false');
}
