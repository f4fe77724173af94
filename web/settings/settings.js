// The settings page: edits the image-host list and the code-block settings. It is
// loaded once with the main page and only shown and hidden after that, so its fields
// keep whatever was typed into them, saved or not.

import { bindExternalLinks, bridge, defaultImageHosts, exposePageState, getCodeblockSettings, getCustomImageHosts, gzhImageHost, saveCodeblockSettings, saveCustomImageHosts } from '../utils.js';
import { highlightStyleIds } from '../core/highlight-styles.js';
import { MESSAGE_TYPES } from '../core/message-types.js';
import { saveImageHostPane as saveUploadPane, setUpImageHostPane } from './image-host-pane.js';

let imageHostsState = defaultImageHosts.map((host) => ({ ...host }));
let codeblockState = getCodeblockSettings();
let activedItem = 'itemGzh';

function byId(id) {
  return document.getElementById(id);
}

function isSwitchOn(id) {
  return byId(id).classList.contains('on');
}

function setSwitch(id, on) {
  byId(id).classList.toggle('on', on === true);
}

function setSubMenuOpen(open) {
  byId('imageHostSubMenu').classList.toggle('open', open);
  byId('treeToggle').querySelector('.arrow').style.transform = open ? 'rotate(90deg)' : 'rotate(0deg)';
}

function selectMenuItem(item) {
  const id = typeof item === 'string' ? item : item.id;
  for (const entry of document.querySelectorAll('.menu-item')) entry.classList.toggle('active', entry.id === id);
  for (const pane of document.querySelectorAll('.pane')) pane.classList.toggle('show', pane.id === `content-${id}`);
  activedItem = id;
}

function fillImageHostPane() {
  const host = imageHostsState[0];
  setSwitch('gzhToggle', host.isEnabled);
  byId('appId').value = host.appId ?? '';
  byId('appSecret').value = host.appSecret ?? '';
}

function fillCodeblockPane() {
  setSwitch('macStyleToggle', codeblockState.isMacStyle);
  byId('codeblockThemeSelect').value = codeblockState.hightlightTheme;
  byId('codeblockFontSizeSelect').value = codeblockState.fontSize;
  const family = codeblockState.fontFamily;
  if (typeof family === 'string' && family.trim() !== '') byId('codeblockFontFamily').value = family;
}

async function saveImageHostPane() {
  await imageHostsLoaded;
  const host = { ...imageHostsState[0] };
  host.isEnabled = isSwitchOn('gzhToggle');
  host.appId = byId('appId').value;
  host.appSecret = byId('appSecret').value;
  // New credentials need a new token; the next upload asks for one.
  host.accessToken = null;
  host.expireTime = 0;
  const hosts = [host, ...imageHostsState.slice(1)];
  await saveCustomImageHosts(hosts);
  imageHostsState = hosts;
}

function saveCodeblockPane() {
  const typedFamily = byId('codeblockFontFamily').value;
  codeblockState = {
    ...codeblockState,
    isMacStyle: isSwitchOn('macStyleToggle'),
    hightlightTheme: byId('codeblockThemeSelect').value,
    fontSize: byId('codeblockFontSizeSelect').value,
    fontFamily: typedFamily.trim() === '' ? null : typedFamily,
  };
  saveCodeblockSettings(codeblockState);
  onHighlightChange(codeblockState);
}

function onHighlightChange(settings) {
  window.parent.postMessage({ type: MESSAGE_TYPES.codeblockSettingsChange, value: settings }, location.origin);
}

// Stores the pane on show; the other pane's fields stay as typed, unsaved.
async function saveSettings() {
  if (activedItem === 'itemUpload') await saveUploadPane(bridge());
  else if (activedItem === 'itemGzh') await saveImageHostPane();
  else if (activedItem === 'itemCodeblock') saveCodeblockPane();
}

// ---- Page start -------------------------------------------------------------------

for (const toggle of document.querySelectorAll('.toggle')) {
  toggle.addEventListener('click', () => toggle.classList.toggle('on'));
}

byId('treeToggle').addEventListener('click', () => {
  setSubMenuOpen(!byId('imageHostSubMenu').classList.contains('open'));
});

for (const entry of document.querySelectorAll('.menu-item')) {
  entry.addEventListener('click', () => selectMenuItem(entry));
}

const themeSelect = byId('codeblockThemeSelect');
for (const id of highlightStyleIds) {
  const option = document.createElement('option');
  option.value = id;
  option.textContent = id;
  themeSelect.append(option);
}

fillCodeblockPane();
const uploadPaneLoaded = setUpImageHostPane(bridge()).catch((error) => console.error('读取图片上传设置失败', error));

// The secrets come from the credential store, so the WeChat pane fills a little later.
// Reading them failing leaves the defaults in place; the page must still work.
const imageHostsLoaded = getCustomImageHosts()
  .then((hosts) => {
    if (hosts.length > 0) imageHostsState = hosts;
  })
  .catch((error) => console.error('读取图床设置失败', error))
  .finally(fillImageHostPane);

byId('tipsButton').addEventListener('mouseenter', () => byId('tipsBubble').classList.add('show'));
byId('tipsButton').addEventListener('mouseleave', () => byId('tipsBubble').classList.remove('show'));

window.addEventListener('load', () => {
  setSubMenuOpen(true);
  selectMenuItem('itemGzh');
});

bindExternalLinks();

// What the main page and the program's tests call on this window, and the state they
// read; nothing else is global here.
Object.assign(window, { saveSettings, uploadPaneLoaded, onHighlightChange, imageHostsLoaded, getCustomImageHosts, saveCustomImageHosts, gzhImageHost, getCodeblockSettings });
exposePageState({ activedItem: [() => activedItem] });
