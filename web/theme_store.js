// The WeChat theme list and the store of the user's own themes (table CustomTheme
// in data.db). Shares the controller's state in main.js.

const themeDatabase = 'sqlite:data.db';
const customThemePrefix = 'customTheme';

function themeListItem(id, name, credit) {
  const item = document.createElement('li');
  item.id = id;
  for (const text of [name, credit]) {
    const span = document.createElement('span');
    span.textContent = text;
    item.appendChild(span);
  }
  return item;
}

// Builds the theme list afresh. Marking the current theme is left to the caller.
async function loadCustomThemes() {
  const list = document.getElementById('gzhThemeSelector');
  list.replaceChildren();
  for (const theme of builtinThemes) {
    list.appendChild(themeListItem(theme.id, theme.name, theme.author));
  }
  await appendCustomThemeItems(list);
  for (const item of list.querySelectorAll('li')) {
    if (item.id === 'create-theme') continue;
    item.addEventListener('click', () => {
      for (const other of list.querySelectorAll('li')) other.classList.remove('selected');
      item.classList.add('selected');
      changeTheme(item.id);
    });
  }
}

// The user's own themes join the list together with the theme editor.
async function appendCustomThemeItems(list) {}

// The stored style sheet of a custom theme, or null when no row has that id.
async function getCustomThemeById(id) {
  await bridge().invokeCommand('openDatabase', { db: themeDatabase });
  const rows = await bridge().invokeCommand('selectRows', {
    db: themeDatabase,
    query: 'SELECT * FROM CustomTheme WHERE id = ?;',
    values: [id],
  });
  return rows && rows.length > 0 ? rows[0].content : null;
}

function calcHeight(count) {
  return 240 + 25 * Math.min(count, 2);
}

// Answers the theme editor frame's announcement with the draft to edit.
function loadCustomTheme() {}

function updateThemePreview() {
  const preview = frameWindow('cssRightFrame');
  if (preview && typeof preview.setCss === 'function') preview.setCss(customThemeDraft);
}

// The theme editor's actions; they come with the theme editor dialog.
function showCssEditor(id) {}
async function saveCustomTheme() {}
async function deleteCustomTheme() {}
async function openCssFile() {}
