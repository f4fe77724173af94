// A command-line export run: every file rendered in the one preview, converted by the
// format's producer and written where the host says; one line on stderr per failure.
// Resolves with the exit status: 0 all written, 1 any failed, 2 a wrong command line
// the host could not see (a theme no one has).

import { exportFormat } from './formats.js';
import { exportLook, UnknownThemeError } from './look.js';
import { titleOf } from './title.js';
import { keptPaper } from './choices.js';
import { folderOfPath, getArticleFolder, setArticleFolder } from '../core/local-image-address.js';

function reason(error) {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : String(error);
}

export async function runExportJob(job, { bridge, session }) {
  const format = exportFormat(job.format);
  if (!format) {
    await bridge.exportLine('error', `tavrin: unknown export format ${job.format}`);
    return 2;
  }
  const platform = format.platform ?? (job.platform || 'gzh');
  let look;
  try {
    look = await exportLook({ theme: job.theme, platform });
  } catch (error) {
    await bridge.exportLine('error', `tavrin: ${reason(error)}`);
    return error instanceof UnknownThemeError ? 2 : 1;
  }
  session.setLook(look);
  // The run borrows the folder the main window keeps for its article's pictures.
  const keptFolder = getArticleFolder();
  let failed = 0;
  try {
    for (const file of job.files) {
      try {
        const markdown = await bridge.readFileText(file.input);
        await session.render(markdown, folderOfPath(file.input));
        const output = await format.produce(session.preview(), {
          markdown, title: titleOf(markdown, file.input), embedWebPictures: false, paper: keptPaper(),
        });
        const bytes = typeof output === 'string' ? new TextEncoder().encode(output) : output;
        await bridge.writeFileBytes(file.output, bytes);
      } catch (error) {
        failed += 1;
        await bridge.exportLine('error', `tavrin: ${file.input}: ${reason(error)}`);
      }
    }
  } finally {
    setArticleFolder(keptFolder);
  }
  return failed ? 1 : 0;
}
