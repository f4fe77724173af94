// The settings dialog in the real program: its two panes, what each save stores, and
// what the preview does with saved code-block settings.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { bridgeCall, frame, launch, waitFor } from '../support/program.mjs';
import { previewMessages, recordPreviewMessages, waitForArticle, waitForDialogSettled } from '../support/workbench.mjs';
import { forgetImageHostSecrets } from '../support/wechat-server.mjs';

let app;
let driver;

// The credential store outlives the program's home folders (one keyring serves a whole
// test run), so the page is read afresh once it holds no secrets of earlier tests.
before(async () => {
  app = await launch();
  driver = app.driver;
  await waitForArticle(driver);
  await forgetImageHostSecrets(driver);
  await driver.executeScript('document.getElementById("settingsFrame").contentWindow.location.reload()');
  await waitFor(() => settings().execute(
    'return document.readyState === "complete" && typeof imageHostsLoaded !== "undefined"'), 10000, 'the settings page');
  await settings().executeAsync('imageHostsLoaded.then(arguments[arguments.length - 1])');
});

after(async () => {
  if (app?.driver) await forgetImageHostSecrets(app.driver);
  await app?.quit();
});

const settings = () => frame(driver, 'settingsFrame');

const isOpen = () => driver.executeScript(
  'return document.getElementById("modal-settings").classList.contains("is-open")');

async function openDialog() {
  await driver.findElement({ id: 'more-button' }).click();
  await driver.findElement({ id: 'settingsLink' }).click();
  await waitFor(isOpen, 15000, 'the settings dialog');
  await waitForDialogSettled(driver, 'modal-settings');
}

async function closeDialog() {
  await driver.findElement({ css: '#modal-settings [data-micromodal-close]' }).click();
  await waitFor(async () => !(await isOpen()), 15000, 'the dialog to close');
}

async function save() {
  const before = app.messages().length;
  await driver.findElement({ id: 'saveSettingsButton' }).click();
  // Saving goes through the credential store over D-Bus, which can be slow on a busy machine.
  return waitFor(() => (app.messages().length > before ? app.messages()[before] : null), 15000, 'the saved message');
}

// Clicks and types inside the settings page, as the user does.
function inSettings(steps) {
  return settings().within(async () => {
    for (const [action, id, value] of steps) {
      const element = await driver.findElement({ id });
      if (action === 'click') await element.click();
      if (action === 'type') {
        await element.clear();
        if (value) await element.sendKeys(value);
      }
      if (action === 'choose') await element.findElement({ css: `option[value="${value}"]` }).click();
    }
  });
}

const fields = () => settings().execute(`return {
  active: activedItem,
  gzhOn: document.getElementById('gzhToggle').classList.contains('on'),
  appId: document.getElementById('appId').value,
  appSecret: document.getElementById('appSecret').value,
  secretType: document.getElementById('appSecret').type,
  macOn: document.getElementById('macStyleToggle').classList.contains('on'),
  theme: document.getElementById('codeblockThemeSelect').value,
  themes: [...document.getElementById('codeblockThemeSelect').options].map((o) => [o.value, o.text]),
  fontSize: document.getElementById('codeblockFontSizeSelect').value,
  fontFamily: document.getElementById('codeblockFontFamily').value,
}`);

const stored = (key) => driver.executeScript('return localStorage.getItem(arguments[0])', key);

async function secret(name) {
  const answer = await bridgeCall(driver, 'readSecret', name);
  assert.equal(answer.ok, true, answer.error);
  return answer.value;
}

test('on first start the dialog shows the defaults with the WeChat pane on show', async () => {
  await openDialog();
  assert.deepEqual(await fields(), {
    active: 'itemGzh',
    gzhOn: false,
    appId: '',
    appSecret: '',
    secretType: 'password',
    macOn: false,
    theme: 'github',
    themes: ['atom-one-dark', 'atom-one-light', 'dracula', 'github-dark', 'github', 'monokai',
      'solarized-dark', 'solarized-light', 'xcode'].map((id) => [id, id]),
    fontSize: '12px',
    fontFamily: '',
  });
  assert.deepEqual(await settings().execute(`return [
    document.getElementById('itemGzh').classList.contains('active'),
    getComputedStyle(document.getElementById('content-itemGzh')).display,
    getComputedStyle(document.getElementById('content-itemCodeblock')).display,
    getComputedStyle(document.getElementById('imageHostSubMenu')).display]`),
  [true, 'block', 'none', 'block']);
});

test('inputs and selects are 32px high with 8px padding; selects keep 30px on the right for the chevron', async () => {
  const boxes = await settings().execute(`
    const box = (id) => {
      const style = getComputedStyle(document.getElementById(id));
      return [style.height, style.paddingTop, style.paddingRight, style.paddingBottom, style.paddingLeft, style.fontSize];
    };
    return Object.fromEntries(['appId', 'appSecret', 'codeblockThemeSelect', 'codeblockFontSizeSelect',
      'codeblockFontFamily'].map((id) => [id, box(id)]));`);
  const field = ['32px', '8px', '8px', '8px', '8px', '12px'];
  const select = ['32px', '8px', '30px', '8px', '8px', '12px'];
  assert.deepEqual(boxes, {
    appId: field, appSecret: field, codeblockThemeSelect: select, codeblockFontSizeSelect: select, codeblockFontFamily: field,
  });
});

test('saving the WeChat pane stores it, secrets in the credential store, and drops the token', async () => {
  // A token from an earlier upload, which the save must drop even with unchanged values.
  await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    saveCustomImageHosts([{ ...gzhImageHost, accessToken: 'OLD-TOKEN', expireTime: Date.now() + 60000 }]).then(done, done);`);
  await inSettings([['click', 'gzhToggle'], ['type', 'appId', 'wx0123456789abcdef'],
    ['type', 'appSecret', 'feedc0de5ec7e7feedc0de5ec7e7f00d']]);
  assert.deepEqual(await save(), { title: 'Tavrin', text: '保存成功' });
  assert.equal(await isOpen(), true);
  assert.deepEqual(JSON.parse(await stored('customImageHosts')), [
    { type: 'gzh', appId: 'wx0123456789abcdef', appSecret: '', accessToken: '', expireTime: 0, isEnabled: true },
  ]);
  assert.equal(await secret('gzh.appSecret'), 'feedc0de5ec7e7feedc0de5ec7e7f00d');
  assert.equal(await secret('gzh.accessToken'), null);
  assert.equal(await stored('codeblockSettings'), null);

  await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
    getCustomImageHosts().then((hosts) => {
      hosts[0].accessToken = 'NEWER-TOKEN'; hosts[0].expireTime = Date.now() + 60000;
      return saveCustomImageHosts(hosts);
    }).then(done, done);`);
  await save();
  assert.equal(JSON.parse(await stored('customImageHosts'))[0].expireTime, 0);
  assert.equal(await secret('gzh.accessToken'), null);
  assert.equal(await secret('gzh.appSecret'), 'feedc0de5ec7e7feedc0de5ec7e7f00d');
});

test('saving the code-block pane stores it, leaves the image hosts alone and restyles the preview', async () => {
  const hostsBefore = await stored('customImageHosts');
  await recordPreviewMessages(driver);
  await inSettings([['click', 'itemCodeblock'], ['click', 'macStyleToggle'],
    ['choose', 'codeblockThemeSelect', 'monokai'], ['choose', 'codeblockFontSizeSelect', '15px'],
    ['type', 'codeblockFontFamily', '   ']]);
  assert.deepEqual(await save(), { title: 'Tavrin', text: '保存成功' });
  const expected = { isMacStyle: true, hightlightTheme: 'monokai', fontSize: '15px', fontFamily: null };
  assert.deepEqual(JSON.parse(await stored('codeblockSettings')), expected);
  assert.equal(await stored('customImageHosts'), hostsBefore);
  const updates = await waitFor(async () => {
    const seen = await previewMessages(driver, 'onUpdate');
    return seen.length > 0 ? seen : null;
  }, 5000, 'the preview update');
  assert.deepEqual(updates.at(-1).codeblockSettings, expected);
  assert.match(updates.at(-1).highlightCss, /#272822/i);
  await waitFor(() => frame(driver, 'rightFrame').execute(
    'return [...document.styleSheets].some((s) => s.ownerNode && /272822/i.test(s.ownerNode.textContent))'),
  5000, 'the monokai sheet in the preview');

  await inSettings([['type', 'codeblockFontFamily', '  JetBrains Mono ']]);
  await save();
  assert.equal(JSON.parse(await stored('codeblockSettings')).fontFamily, '  JetBrains Mono ');
});

test('reopening the dialog shows the fields as they were left, saved or not', async () => {
  await inSettings([['click', 'itemGzh'], ['type', 'appId', 'wxUNSAVED'], ['click', 'itemCodeblock'],
    ['choose', 'codeblockFontSizeSelect', '13px']]);
  await closeDialog();
  await openDialog();
  const shown = await fields();
  assert.equal(shown.active, 'itemCodeblock');
  assert.equal(shown.appId, 'wxUNSAVED');
  assert.equal(shown.fontSize, '13px');
  // Saving the code-block pane leaves what was typed into the WeChat pane unsaved.
  await save();
  assert.equal(JSON.parse(await stored('customImageHosts'))[0].appId, 'wx0123456789abcdef');
  assert.equal((await fields()).appId, 'wxUNSAVED');
});

test('the tree entry folds the image-host menu and the tips bubble follows the pointer', async () => {
  const subMenu = () => settings().execute(
    'return getComputedStyle(document.getElementById("imageHostSubMenu")).display');
  await inSettings([['click', 'treeToggle']]);
  assert.equal(await subMenu(), 'none');
  await inSettings([['click', 'treeToggle']]);
  assert.equal(await subMenu(), 'block');
  const bubble = () => settings().execute('return getComputedStyle(document.getElementById("tipsBubble")).display');
  await settings().within(async () => {
    await driver.actions().move({ origin: await driver.findElement({ id: 'tipsButton' }) }).perform();
  });
  assert.equal(await bubble(), 'block');
  await settings().within(async () => {
    await driver.actions().move({ origin: await driver.findElement({ id: 'itemCodeblock' }) }).perform();
  });
  assert.equal(await bubble(), 'none');
  await closeDialog();
});
