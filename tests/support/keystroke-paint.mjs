// Keystroke-to-paint measuring in the real program, for the benchmarks: stamps taken in
// the main page as keys go down, the editor changes, the preview receives the text and
// paints it.

import { frame, waitFor } from './program.mjs';

const preview = (driver) => frame(driver, 'rightFrame');
const editor = (driver) => frame(driver, 'leftFrame');
const progress = (text) => {
  if (process.env.PROGRESS) console.error(`[${new Date().toISOString().slice(11, 19)}] ${text}`);
};

// Stamps, all on one clock (milliseconds since the epoch), gathered in the main page:
// keys going down and change events in the editor, texts arriving in the preview and
// the frames painted after each render.
// A frame is painted in the rendering update of the whole page, so the end of the
// preview's paint is taken from the main page's next animation frame: the engine runs
// the animation frames of a frame the user has not clicked into about once a second
// (it still paints it at full rate). One click into the preview is made all the same.
export async function instrument(driver) {
  const previewFrame = await driver.findElement({ id: 'rightFrame' });
  await driver.actions().move({ origin: previewFrame, x: 0, y: 0 }).click().perform();
  await driver.executeScript('window.bench = { keys: [], changes: [], arrivals: [], paints: [] }');
  await editor(driver).execute(`
    const now = () => performance.timeOrigin + performance.now();
    if (!window.benchHooked) {
      window.benchHooked = true;
      document.addEventListener('keydown', () => parent.bench.keys.push(now()), true);
      editor.on('change', () => parent.bench.changes.push(now()));
    }`);
  await preview(driver).execute(`
    const now = () => performance.timeOrigin + performance.now();
    if (!window.benchHooked) {
      window.benchHooked = true;
      const onContentChange = messageHandlers.onContentChange;
      messageHandlers.onContentChange = (data) => {
        parent.bench.arrivals.push({ at: now(), length: data.content.length });
        onContentChange(data);
      };
      const show = showConversion;
      showConversion = (result) => {
        show(result);
        const length = postprocessMarkdown.length;
        parent.requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => parent.bench.paints.push({ at: now(), length });
          channel.port2.postMessage(0);
        });
      };
    }`);
}

// Puts the article into the editor and waits until the preview has painted it.
export async function loadArticle(driver, article) {
  progress(`loading ${article.length} characters`);
  await driver.executeScript('bench.paints = []; bench.arrivals = []');
  await editor(driver).execute('setContent(arguments[0]); editor.setCursor(Math.floor(editor.lineCount() / 2), 0); editor.focus();', article);
  // A paint after the preview received this text (an earlier render may still paint).
  await waitFor(() => driver.executeScript(`
    const arrival = bench.arrivals.find((a) => a.length === arguments[0]);
    return Boolean(arrival) && bench.paints.some((p) => p.at > arrival.at);`, article.length), 120000, 'the article')
    .catch(async (error) => {
      console.error(JSON.stringify(await driver.executeScript('return bench')).slice(0, 3000));
      console.error(JSON.stringify(await preview(driver).execute('return { busy: renderQueue.busy(), length: postprocessMarkdown.length, shown: !!document.getElementById("tavrin") }')));
      throw error;
    });
  await waitFor(() => preview(driver).execute('return !renderQueue.busy()'), 120000, 'the preview');
  await new Promise((resolve) => setTimeout(resolve, 500));
  // The front-matter step changes the length by a fixed amount.
  const shown = await driver.executeScript('return bench.paints[bench.paints.length - 1].length');
  return shown - article.length;
}

// Types `count` characters one at a time, each once the last has been painted.
export async function keystrokes(driver, article, count) {
  const offset = await loadArticle(driver, article);
  await driver.executeScript('bench.keys = []; bench.changes = []; bench.arrivals = []; bench.paints = []');
  const rows = [];
  await editor(driver).within(async () => {
    for (let index = 1; index <= count; index += 1) {
      await driver.actions().sendKeys('x').perform();
      const expected = article.length + index + offset;
      await waitFor(() => driver.executeScript(
        'return parent.bench.paints.some((p) => p.length === arguments[0])', expected), 120000, 'the paint');
      const { keys, changes, arrivals, paints } = await driver.executeScript('return parent.bench');
      const key = keys[keys.length - 1];
      const change = changes[changes.length - 1];
      const arrival = arrivals.find((a) => a.length === article.length + index);
      const paint = paints.find((p) => p.length === expected);
      rows.push({ total: paint.at - key, editor: change - key, relay: arrival ? arrival.at - change : undefined });
    }
  });
  await editor(driver).execute('editor.undo()');
  return rows;
}

// Types `count` characters 20 ms apart.
