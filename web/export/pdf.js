// The PDF export: the standalone article (the WeChat copy, pictures inside) laid out
// in the calling page for print only, printed by WebKit into a PDF (no dialog), then
// mended with pdf-lib: the fonts' text maps get the ideographs back where WebKit wrote
// CJK radicals, and the document takes the article's title.

import { bridge } from '../utils.js';
import { standaloneBody } from './standalone-html.js';
import { mendTextMap } from './pdf-text-map.js';

// How long the print waits for the article's pictures (web ones may never answer).
export const PICTURE_WAIT_MS = 15000;

// Print rules: only the article; nothing that reads as one piece is cut by a page
// break; a heading stays with what follows it.
const PRINT_STYLE = `
@media screen { #printArticle { position: absolute; left: -100000px; top: 0; width: 720px; } }
@media print {
  html, body { margin: 0 !important; padding: 0 !important; background: #fff !important;
    height: auto !important; overflow: visible !important; }
  body > :not(#printArticle) { display: none !important; }
  #printArticle { display: block !important; position: static !important; width: auto !important; }
  #printArticle pre, #printArticle img, #printArticle svg, #printArticle figure, #printArticle tr,
  #printArticle mjx-container, #printArticle blockquote, #printArticle .katex-display {
    break-inside: avoid; page-break-inside: avoid; }
  #printArticle h1, #printArticle h2, #printArticle h3, #printArticle h4, #printArticle h5, #printArticle h6 {
    break-after: avoid; page-break-after: avoid; }
  #printArticle img { max-width: 100% !important; }
}`;

function waitForPictures(container, limitMs) {
  const pending = [...container.querySelectorAll('img')].filter((image) => !image.complete);
  const all = Promise.all(pending.map((image) => new Promise((resolve) => {
    image.addEventListener('load', resolve, { once: true });
    image.addEventListener('error', resolve, { once: true });
  })));
  return Promise.race([all, new Promise((resolve) => setTimeout(resolve, limitMs))]);
}

function base64Bytes(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

let equivalentIdeographs = null;
async function ideographPairs() {
  if (!equivalentIdeographs) {
    const response = await fetch('/vendor/unicode/equivalent-ideographs.json');
    if (!response.ok) throw new Error('the table of CJK radicals is missing');
    equivalentIdeographs = await response.json();
  }
  return equivalentIdeographs;
}

// Every font's ToUnicode map mended; the title set.
export async function mendPdf(bytes, { title }) {
  const PDFLib = await import('../vendor/pdf-lib/pdf-lib.esm.js');
  const { PDFDocument, PDFDict, PDFName, PDFRawStream, decodePDFRawStream } = PDFLib;
  const pairs = await ideographPairs();
  const pdf = await PDFDocument.load(bytes, { updateMetadata: false });
  const context = pdf.context;
  const toUnicode = PDFName.of('ToUnicode');
  for (const [, object] of context.enumerateIndirectObjects()) {
    if (!(object instanceof PDFDict)) continue;
    const ref = object.get(toUnicode);
    if (!ref) continue;
    const stream = context.lookup(ref);
    if (!(stream instanceof PDFRawStream)) continue;
    const text = new TextDecoder('latin1').decode(decodePDFRawStream(stream).decode());
    const { text: fixed, mended } = mendTextMap(text, pairs);
    if (!mended) continue;
    object.set(toUnicode, context.register(context.flateStream(fixed)));
  }
  if (title) pdf.setTitle(title);
  return pdf.save();
}

// `paper`: "a4" or "letter".
export async function pdfExport(preview, { title, embedWebPictures, paper = 'a4' }) {
  const body = await standaloneBody(preview, { embedWebPictures });
  const style = document.createElement('style');
  style.textContent = PRINT_STYLE;
  const container = document.createElement('div');
  container.id = 'printArticle';
  container.innerHTML = body;
  const pageTitle = document.title;
  document.head.append(style);
  document.body.append(container);
  let printed;
  try {
    document.title = title;
    await waitForPictures(container, PICTURE_WAIT_MS);
    printed = base64Bytes(await bridge().printPdf(paper));
  } finally {
    container.remove();
    style.remove();
    document.title = pageTitle;
  }
  return mendPdf(printed, { title });
}
