// The line under the editor with the article's counts (text-counts.js). Counting runs
// once typing pauses, never on a keystroke's own path.
import { countsLine, textCounts } from './text-counts.js';

const PAUSE_MS = 250;

export function statusLine(doc, editor) {
  const line = doc.createElement('div');
  line.id = 'editorStatus';
  line.className = 'editor-status';
  doc.body.appendChild(line);
  let timer = 0;
  const update = () => {
    timer = 0;
    line.textContent = countsLine(textCounts(editor.getValue()));
  };
  editor.on('changes', () => {
    if (timer) clearTimeout(timer);
    timer = setTimeout(update, PAUSE_MS);
  });
  update();
  return line;
}
