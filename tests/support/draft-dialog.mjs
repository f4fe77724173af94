// Driving the dialog "发布到公众号草稿箱" of the main window, for tests and benchmarks.
import { waitFor } from './program.mjs';

// What the dialog shows now.
export function draftDialogState(driver) {
  return driver.executeScript(`
    const text = (id) => document.getElementById(id).textContent;
    return {
      open: document.getElementById('modal-draft-publish').classList.contains('is-open'),
      title: text('draftField-title'), author: text('draftField-author'), digest: text('draftField-digest'),
      source: text('draftField-source'), cover: text('draftCoverAddress'), titleCount: text('draftCount-title'),
      coverShown: document.getElementById('draftCoverImage').naturalWidth,
      problems: [...document.querySelectorAll('#draftProblems li')].map((li) => li.textContent),
      progress: text('draftProgress'), result: document.getElementById('draftResult').hidden ? null : text('draftResultText'),
      confirmDisabled: document.getElementById('draftConfirmButton').disabled,
      target: document.getElementById('draftTarget').hidden ? null : text('draftTargetText'),
      pictures: [...document.querySelectorAll('#draftPictures li.draft-picture')].map((li) => ({
        where: li.querySelector('.draft-picture-where').textContent,
        address: li.querySelector('.draft-picture-address').textContent,
        marks: [...li.querySelectorAll('.draft-mark')].map((mark) => mark.textContent),
        thumbnail: li.querySelector('img').naturalWidth,
      })),
    };`);
}

export async function openDraftDialog(driver) {
  await driver.executeScript('document.getElementById("draftPublishButton").click()');
  return waitFor(async () => {
    const state = await draftDialogState(driver);
    return state.open ? state : null;
  }, 5000, 'the publish dialog');
}

export async function closeDraftDialog(driver) {
  await driver.executeScript('document.getElementById("draftCancelButton").click()');
  await waitFor(async () => !(await draftDialogState(driver)).open, 5000, 'the dialog to close');
}

// Presses "确认发布" in the open dialog and waits for the message or the failure:
// {state, ms, steps}, ms measured in the page from the press to the outcome shown, steps
// the progress texts with the time each was first shown.
export async function confirmDraftPublish(driver, timeoutMs = 30000) {
  await driver.executeScript(`
    window.draftTiming = { start: performance.now(), end: null, steps: [] };
    const done = () => { window.draftTiming.end = performance.now(); watch.disconnect(); };
    const watch = new MutationObserver(() => {
      const step = document.getElementById('draftProgress').textContent;
      const steps = window.draftTiming.steps;
      if (step && (steps.length === 0 || steps.at(-1)[0] !== step)) steps.push([step, performance.now() - window.draftTiming.start]);
      const result = document.getElementById('draftResult');
      if (!result.hidden || document.getElementById('draftProgress').textContent.startsWith('发布失败')) done();
    });
    watch.observe(document.getElementById('modal-draft-publish'), { subtree: true, attributes: true, childList: true, characterData: true });
    document.getElementById('draftConfirmButton').click();`);
  const ms = await waitFor(() => driver.executeScript(
    'return window.draftTiming.end === null ? null : window.draftTiming.end - window.draftTiming.start'), timeoutMs, 'the publish to end');
  const steps = await driver.executeScript('return window.draftTiming.steps');
  return { state: await draftDialogState(driver), ms, steps };
}

// Opens the dialog, publishes, closes it; completes with the dialog's state at the end.
export async function publishThroughDialog(driver) {
  await openDraftDialog(driver);
  const { state } = await confirmDraftPublish(driver);
  await closeDraftDialog(driver);
  return state;
}
