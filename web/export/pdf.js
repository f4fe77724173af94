// The PDF export: the standalone article (the WeChat copy, pictures inside) laid out
// in the calling page for print only, printed by WebKit into a PDF (no dialog), then
// mended with pdf-lib: the fonts' text maps get the ideographs back where WebKit wrote
// CJK radicals, and the document takes the article's title.

import { bridge } from '../utils.js';
import { standaloneBody } from './standalone-html.js';
import { mendTextMap } from './pdf-text-map.js';
import { linkPlacements, pageBreaks, printArea } from './pdf-links.js';

// How long the print waits for the article's pictures (web ones may never answer).
export const PICTURE_WAIT_MS = 15000;

// Print rules: only the article; nothing that reads as one piece is cut by a page
// break; a heading stays with what follows it.
const PRINT_STYLE = `
@media screen { #printArticle { position: absolute; left: -100000px; top: 0; width: var(--print-width); } }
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

// Blocks the print keeps on one page (as the print rules say).
const WHOLE = 'pre, img, svg, figure, blockquote, mjx-container, .katex-display, .mermaid';

// The line boxes of a block's text, each once.
function lineBoxes(block, origin) {
  const range = document.createRange();
  range.selectNodeContents(block);
  const lines = [];
  for (const box of range.getClientRects()) {
    if (!box.height) continue;
    const top = box.top - origin;
    const bottom = box.bottom - origin;
    const same = lines.find((line) => top < line.bottom && bottom > line.top);
    if (same) {
      same.top = Math.min(same.top, top);
      same.bottom = Math.max(same.bottom, bottom);
    } else {
      lines.push({ top, bottom });
    }
  }
  return lines.sort((a, b) => a.top - b.top);
}

function tableOf(block) {
  if (block.matches('table')) return block;
  return block.children.length === 1 && block.children[0].matches('table') ? block.children[0] : null;
}

// The article's blocks, from the innermost wrapper holding them all; a table as its rows.
function articleBlocks(container) {
  let holder = container;
  while (holder.children.length === 1) holder = holder.children[0];
  const origin = container.getBoundingClientRect().top;
  const measure = (element, extra) => {
    const box = element.getBoundingClientRect();
    return { element, top: box.top - origin, bottom: box.bottom - origin, ...extra };
  };
  return [...holder.children].flatMap((block) => {
    const table = tableOf(block);
    if (table) {
      return [...table.rows].map((row) => measure(row, { whole: !row.classList.contains('printSpacer'), row: true }));
    }
    return [measure(block, {
      whole: block.matches(WHOLE) || (block.children.length === 1 && block.children[0].matches(WHOLE) &&
        !block.textContent.trim()),
      heading: /^H[1-6]$/.test(block.tagName),
      lines: lineBoxes(block, origin),
    })];
  });
}

// WebKit splits table rows across pages whatever the style asks, so a row that would
// cross a page's end is pushed down by an empty row filling the rest of that page, and
// the article measured again (everything after it moved). Returns the page starts.
const MAX_PUSHED_ROWS = 2000;
function keepRowsWhole(container, pageHeight) {
  for (let pushed = 0; ; pushed += 1) {
    const blocks = articleBlocks(container);
    const { starts, carried } = pageBreaks(blocks, pageHeight);
    const next = carried.find(({ index, gap }) => blocks[index].row && gap > 0.5);
    if (!next || pushed >= MAX_PUSHED_ROWS) {
      // WebKit may leave a heading last on a page; the replay sent it on, so does the print.
      for (const { index } of carried) {
        if (blocks[index].heading) blocks[index].element.style.setProperty('break-before', 'page');
      }
      return starts;
    }
    const row = blocks[next.index].element;
    const spacer = document.createElement('tr');
    spacer.className = 'printSpacer';
    const cell = spacer.insertCell();
    cell.colSpan = Math.max(1, row.cells.length);
    cell.style.cssText = `height: ${next.gap + 1}px; padding: 0; border: 0; background: transparent;`;
    row.before(spacer);
  }
}

// Each web or mail link's line boxes, from the article's top left.
function articleLinks(container) {
  const origin = container.getBoundingClientRect();
  const links = [];
  for (const link of container.querySelectorAll('a[href]')) {
    if (!/^(https?|mailto):/i.test(link.href)) continue;
    for (const box of link.getClientRects()) {
      if (!box.width || !box.height) continue;
      links.push({ href: link.href, top: box.top - origin.top, bottom: box.bottom - origin.top,
        left: box.left - origin.left, right: box.right - origin.left });
    }
  }
  return links;
}

// A URI link annotation on each placed link's page.
function addLinks(pdf, placements, { PDFString }) {
  const pages = pdf.getPages();
  for (const { page, href, rect } of placements) {
    if (!pages[page]) continue;
    const annotation = pdf.context.obj({
      Type: 'Annot', Subtype: 'Link', Rect: rect, Border: [0, 0, 0],
      A: { Type: 'Action', S: 'URI', URI: PDFString.of(href) },
    });
    pages[page].node.addAnnot(pdf.context.register(annotation));
  }
}

// Every font's ToUnicode map mended; the title set; the links made clickable.
export async function mendPdf(bytes, { title, links = [] }) {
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
  addLinks(pdf, links, PDFLib);
  return pdf.save();
}

// `paper`: "a4" or "letter".
export async function pdfExport(preview, { title, embedWebPictures, paper = 'a4' }) {
  const body = await standaloneBody(preview, { embedWebPictures });
  const style = document.createElement('style');
  style.textContent = PRINT_STYLE;
  const container = document.createElement('div');
  container.id = 'printArticle';
  container.style.setProperty('--print-width', `${printArea(paper).width}px`);
  container.innerHTML = body;
  const pageTitle = document.title;
  document.head.append(style);
  document.body.append(container);
  let printed;
  let links;
  try {
    document.title = title;
    await waitForPictures(container, PICTURE_WAIT_MS);
    const starts = keepRowsWhole(container, printArea(paper).height);
    links = linkPlacements(articleLinks(container), starts, paper);
    printed = base64Bytes(await bridge().printPdf(paper));
  } finally {
    container.remove();
    style.remove();
    document.title = pageTitle;
  }
  return mendPdf(printed, { title, links });
}
