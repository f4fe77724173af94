// The message hub between the editor and the preview: readiness, typing, scrolling.

import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, frame, waitFor } from '../support/program.mjs';
import {
  waitForArticle, storedArticle, typeInEditor, recordPreviewMessages, previewMessages,
} from '../support/workbench.mjs';

const app = await launch();
after(() => app.quit());
const { driver } = app;
await waitForArticle(driver);

// Counts, inside the editor frame, every replacement of its document by the main page.
function countEditorFills() {
  return frame(driver, 'leftFrame').execute(`
    window.fills = 0;
    if (!window.replaceContent) {
      window.replaceContent = setContent;
      window.setContent = (text) => { window.fills += 1; window.replaceContent(text); };
    }`);
}

// A message from the main page to a frame, which arrives after everything the
// main page posted to that frame before it.
async function roundTrip(frameId) {
  const token = `probe-${Math.random()}`;
  await frame(driver, frameId).execute(`
    window.probes = window.probes || [];
    window.addEventListener('message', (e) => { if (e.data && e.data.probe) window.probes.push(e.data.probe); });`);
  await driver.executeScript(
    'document.getElementById(arguments[0]).contentWindow.postMessage({probe: arguments[1]}, location.origin)',
    frameId, token);
  await waitFor(() => frame(driver, frameId).execute('return window.probes.includes(arguments[0])', token),
    5000, 'the probe');
}

function announce(frameId, type) {
  return frame(driver, frameId).execute('parent.postMessage({type: arguments[0]}, location.origin)', type);
}

for (const order of [['leftFrame', 'onReady', 'rightFrame', 'onRightReady'],
                     ['rightFrame', 'onRightReady', 'leftFrame', 'onReady']]) {
  test(`announcements ${order[1]} then ${order[3]} load the article and theme once, at the second`, async () => {
    await driver.executeScript('leftReady = false; rightReady = false;');
    await countEditorFills();
    await recordPreviewMessages(driver);

    await announce(order[0], order[1]);
    await roundTrip('leftFrame');
    await roundTrip('rightFrame');
    assert.equal(await frame(driver, 'leftFrame').execute('return window.fills'), 0);
    assert.equal((await previewMessages(driver, 'onUpdate')).length, 0);

    await announce(order[2], order[3]);
    await waitFor(async () => (await previewMessages(driver, 'onUpdate')).length > 0, 5000, 'onUpdate');
    await roundTrip('leftFrame');
    await roundTrip('rightFrame');
    assert.equal(await frame(driver, 'leftFrame').execute('return window.fills'), 1);
    const updates = await previewMessages(driver, 'onUpdate');
    assert.equal(updates.length, 1);
    assert.equal(updates[0].previewMode, 'style.css');
    assert.ok(updates[0].themeValue.length > 0);
    assert.ok(updates[0].highlightCss.length > 0);
    assert.equal(updates[0].codeblockSettings.hightlightTheme, 'github');
    // The refilled editor's change reaches the preview through the relay.
    const stored = await storedArticle(driver);
    await waitFor(async () => (await previewMessages(driver, 'onContentChange')).some((m) => m.content === stored),
      5000, 'the article relayed');
  });
}

test('typing before the load sequence does not replace the stored article', async () => {
  const stored = await storedArticle(driver);
  // A freshly loaded editor while the preview has not announced itself yet.
  await driver.executeScript(`
    rightReady = false;
    const left = document.getElementById('leftFrame');
    left.src = left.src;`);
  await waitFor(() => frame(driver, 'leftFrame').execute('return typeof editor !== "undefined"'), 10000, 'new editor');
  await waitFor(() => driver.executeScript('return leftReady && !editorFilled'), 5000, 'the editor announced');
  await typeInEditor(driver, 'typed too early');
  await waitFor(async () => (await frame(driver, 'leftFrame').execute('return editor.getValue()')) === 'typed too early',
    5000, 'typed text');
  await roundTrip('leftFrame');
  assert.equal(await storedArticle(driver), stored);

  await announce('rightFrame', 'onRightReady');
  await waitFor(async () => (await frame(driver, 'leftFrame').execute('return editor.getValue()')) === stored,
    5000, 'the stored article in the editor');
  assert.equal(await storedArticle(driver), stored);
});

test('every keystroke relays the whole text to the preview and stores it', async () => {
  await recordPreviewMessages(driver);
  await frame(driver, 'leftFrame').execute('setContent("Start")');
  await waitFor(async () => (await storedArticle(driver)) === 'Start', 5000, 'Start stored');
  await frame(driver, 'leftFrame').execute('editor.setCursor(0, 5)');
  await typeInEditor(driver, 'XYZ');
  await waitFor(async () => (await storedArticle(driver)) === 'StartXYZ', 5000, 'StartXYZ stored');
  await waitFor(async () => {
    const texts = (await previewMessages(driver, 'onContentChange')).map((m) => m.content);
    return ['Start', 'StartX', 'StartXY', 'StartXYZ'].every((t) => texts.includes(t));
  }, 5000, 'one relayed text per keystroke');
});

test('setContent leaves nothing to undo and reports one change', async () => {
  await recordPreviewMessages(driver);
  await frame(driver, 'leftFrame').execute('setContent("# Fresh\\n\\ntext")');
  await waitFor(async () => (await storedArticle(driver)) === '# Fresh\n\ntext', 5000, 'stored');
  await roundTrip('rightFrame');
  const relayed = (await previewMessages(driver, 'onContentChange')).map((m) => m.content);
  assert.deepEqual(relayed, ['# Fresh\n\ntext']);
  const history = await frame(driver, 'leftFrame').execute('return [editor.historySize().undo, editor.isClean()]');
  assert.deepEqual(history, [0, true]);
});

// Scroll events are dispatched with a frame's next rendering; wait for two of them.
function rendered(frameId) {
  return frame(driver, frameId).executeAsync(
    'const done = arguments[arguments.length - 1]; requestAnimationFrame(() => requestAnimationFrame(() => done()));');
}

test('scrolling either pane moves the other to the same proportion, without echo', async () => {
  const long = Array.from({ length: 400 }, (_, i) => `Paragraph ${i}\n`).join('\n');
  await frame(driver, 'leftFrame').execute('setContent(arguments[0])', long);
  // The preview's own page needs height too, whatever it renders.
  await frame(driver, 'rightFrame').execute(`
    const filler = document.createElement('div');
    filler.id = 'scroll-filler';
    filler.style.height = '20000px';
    document.body.appendChild(filler);`);
  await driver.executeScript(`
    window.scrollMessages = [];
    window.addEventListener('message', (e) => {
      if (e.data && /Scroll$/.test(e.data.type)) window.scrollMessages.push(e.data.type);
    });`);
  // The editor scrolls itself; the preview's page scrolls.
  const fraction = (id) => frame(driver, id).execute(id === 'leftFrame'
    ? 'const info = editor.getScrollInfo(); return info.top / info.height'
    : 'return window.scrollY / document.body.scrollHeight');
  const scrollTo = (id, share) => frame(driver, id).execute(id === 'leftFrame'
    ? 'editor.scrollTo(null, editor.getScrollInfo().height * arguments[0])'
    : 'window.scrollTo(0, document.body.scrollHeight * arguments[0])', share);

  for (const [from, to, share, type] of [['leftFrame', 'rightFrame', 0.25, 'leftScroll'],
                                         ['rightFrame', 'leftFrame', 0.5, 'rightScroll']]) {
    await driver.executeScript('window.scrollMessages = []');
    await scrollTo(from, share);
    await rendered(from);
    await waitFor(async () => Math.abs((await fraction(to)) - share) < 0.01, 5000, `${to} to follow`);
    // Let the followed pane raise its own scroll event, which must not come back.
    await rendered(to);
    await roundTrip(to);
    await roundTrip(from);
    assert.deepEqual(await driver.executeScript('return window.scrollMessages'), [type]);
    assert.ok(Math.abs((await fraction(from)) - share) < 0.01);
  }
  await frame(driver, 'rightFrame').execute('document.getElementById("scroll-filler").remove()');
});

test('messages from a window other than the expected frame are ignored', async () => {
  await recordPreviewMessages(driver);
  // The right frame may not speak for the editor, nor the main page for any frame.
  await frame(driver, 'rightFrame').execute(
    'parent.postMessage({type: "onChange", value: "forged"}, location.origin)');
  await driver.executeScript('window.postMessage({type: "onChange", value: "forged"}, location.origin)');
  // Posted after the forged ones, so handled after them.
  await frame(driver, 'leftFrame').execute('setContent("genuine")');
  await waitFor(async () => (await previewMessages(driver, 'onContentChange')).some((m) => m.content === 'genuine'),
    5000, 'the genuine change relayed');
  const relayed = (await previewMessages(driver, 'onContentChange')).map((m) => m.content);
  assert.deepEqual(relayed, ['genuine']);
  assert.equal(await storedArticle(driver), 'genuine');
});
