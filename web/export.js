// The page of a command-line export run (host/app/export_window.cpp): the preview
// page in a frame, driven as the main window drives it, and the run's job, which
// the host gives. Nothing here is shown.

import { bridge } from './utils.js';
import { frameWindow } from './workbench/frames.js';
import { MESSAGE_TYPES } from './core/message-types.js';
import { createPreviewSession } from './export/preview-session.js';
import { runExportJob } from './export/command-line.js';

const previewReady = new Promise((resolve) => {
  window.addEventListener('message', (event) => {
    if (event.origin !== location.origin || event.source !== frameWindow('rightFrame')) return;
    if (event.data && event.data.type === MESSAGE_TYPES.previewReady) resolve();
  });
});
document.getElementById('rightFrame').src = '/markdown_preview.html';

async function start() {
  const job = await bridge().exportJob();
  if (!job) return;
  await previewReady;
  const session = createPreviewSession(() => frameWindow('rightFrame'));
  const status = await runExportJob(job, { bridge: bridge(), session });
  await bridge().finishExport(status);
}

start().catch(async (error) => {
  try {
    await bridge().exportLine('error', `tavrin: ${error && error.message ? error.message : String(error)}`);
  } finally {
    await bridge().finishExport(1);
  }
});
