// "导出 HTML…" and "导出 PDF…" in the menus: the article as the preview shows it,
// saved as one standalone page or as a PDF (export/, the same producers the command
// line runs). The host writes to a temporary file and moves it into place, so a failed
// export never leaves half a file under the chosen name.

import { workbench } from './controller.js';
import { frameWindow } from './frames.js';
import { bridge, writeAsBinary } from '../utils.js';
import { reportFailure } from '../core/message-box.js';
import { getArticleFile } from '../core/article-file.js';
import { exportFormats } from '../export/formats.js';
import { titleOf } from '../export/title.js';
import { PAPER_NAMES, keepEmbedWebPictures, keepPaper, keptEmbedWebPictures, keptPaper } from '../export/choices.js';

// An export that takes longer than this shows that it is working.
export const EXPORT_PROGRESS_AFTER_MS = 1000;
export const EXPORT_FAILED_PREFIX = '导出失败：';

let exportRunning = false;

// What the save dialog suggests: beside the article's file with its name, else the
// title as the name, with the extension.
export function suggestedName(file, title, extension) {
  if (file) return `${file.replace(/\.[^./]*$/, '')}${extension}`;
  return `${(title || 'article').replace(/[/\\]/g, '_')}${extension}`;
}

function showProgress() {
  let notice = null;
  const timer = setTimeout(() => {
    notice = document.createElement('div');
    notice.id = 'exportProgress';
    notice.setAttribute('role', 'status');
    notice.textContent = '正在导出…';
    Object.assign(notice.style, {
      position: 'fixed', right: '16px', bottom: '16px', padding: '8px 14px', borderRadius: '6px',
      background: 'rgba(0, 0, 0, 0.75)', color: '#fff', zIndex: '10000', font: '13px sans-serif',
    });
    document.body.append(notice);
  }, EXPORT_PROGRESS_AFTER_MS);
  return () => {
    clearTimeout(timer);
    notice?.remove();
  };
}

async function exportAs(formatName, filterName) {
  if (exportRunning) return;
  const format = exportFormats[formatName];
  const markdown = workbench().content;
  const title = titleOf(markdown, getArticleFile() || '');
  const path = await bridge().saveFileDialog({
    filters: [{ name: filterName, extensions: [format.extension.slice(1)] }],
    defaultPath: suggestedName(getArticleFile(), title, format.extension),
  }).catch(() => null);
  if (!path) return;
  exportRunning = true;
  const hideProgress = showProgress();
  try {
    const output = await format.produce(frameWindow('rightFrame'), {
      markdown, title, embedWebPictures: keptEmbedWebPictures(), paper: keptPaper(),
    });
    await writeAsBinary(path, typeof output === 'string' ? new TextEncoder().encode(output) : output);
  } catch (error) {
    hideProgress();
    await reportFailure('Export failed:', error, { text: `${EXPORT_FAILED_PREFIX}${error instanceof Error ? error.message : String(error)}` });
    return;
  } finally {
    hideProgress();
    exportRunning = false;
  }
}

export function exportHtml() {
  return exportAs('html', 'HTML');
}

export function exportPdf() {
  return exportAs('pdf', 'PDF');
}

// The menus' export choices show what is kept: "PDF 纸张：A4" or "…Letter", and
// "内嵌网络图片" checked or not.
export function showExportChoices() {
  for (const menu of ['more', 'main']) {
    const paper = document.getElementById(`${menu}PdfPaperLink`);
    if (paper) paper.textContent = `PDF 纸张：${PAPER_NAMES[keptPaper()]}`;
    const embed = document.getElementById(`${menu}EmbedWebPicturesLink`);
    if (embed) embed.setAttribute('aria-checked', String(keptEmbedWebPictures()));
  }
}

export function togglePdfPaper() {
  keepPaper(keptPaper() === 'a4' ? 'letter' : 'a4');
  showExportChoices();
}

export function toggleEmbedWebPictures() {
  keepEmbedWebPictures(!keptEmbedWebPictures());
  showExportChoices();
}
