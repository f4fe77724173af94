// The editor's right-button menu: the formatting actions with their keys, inserting a
// table, a picture and a formula, and tidying the document. The page hands in what
// needs the host or other modules (`actions`); this file owns only the menu's elements.

// [label, key shown, action id]; null draws a separator. The labels and keys are
// listed in the README.
export const MENU_ITEMS = Object.freeze([
  ['加粗', 'Ctrl+B', 'bold'],
  ['斜体', 'Ctrl+I', 'italic'],
  ['删除线', 'Ctrl+Shift+X', 'strikethrough'],
  ['代码', 'Ctrl+Shift+K', 'code'],
  ['链接', 'Ctrl+K', 'link'],
  null,
  ['标题 1', 'Ctrl+1', 'heading1'],
  ['标题 2', 'Ctrl+2', 'heading2'],
  ['标题 3', 'Ctrl+3', 'heading3'],
  ['标题 4', 'Ctrl+4', 'heading4'],
  ['标题 5', 'Ctrl+5', 'heading5'],
  ['标题 6', 'Ctrl+6', 'heading6'],
  null,
  ['有序列表', 'Ctrl+Shift+7', 'orderedList'],
  ['无序列表', 'Ctrl+Shift+8', 'unorderedList'],
  ['引用', 'Ctrl+Shift+Q', 'quote'],
  null,
  ['插入表格', '', 'table'],
  ['插入图片…', '', 'image'],
  ['插入公式', '', 'formula'],
  null,
  ['格式化文档', 'Alt+Shift+F', 'formatDocument'],
]);

const MAX_TABLE_SIZE = 50;

// `actions`: { run(id), insertTable(rows, columns) }. Returns { open(x, y), close() }.
export function editorMenu(doc, actions) {
  const menu = doc.createElement('div');
  menu.className = 'editor-menu';
  menu.setAttribute('role', 'menu');
  menu.hidden = true;
  doc.body.appendChild(menu);

  const close = () => {
    menu.hidden = true;
    menu.replaceChildren();
  };

  function item(label, key, onChoose) {
    const entry = doc.createElement('button');
    entry.type = 'button';
    entry.className = 'editor-menu-item';
    entry.setAttribute('role', 'menuitem');
    entry.dataset.label = label;
    const text = doc.createElement('span');
    text.textContent = label;
    const hint = doc.createElement('span');
    hint.className = 'editor-menu-key';
    hint.textContent = key;
    entry.append(text, hint);
    // The editor keeps its selection: the menu takes no focus on press.
    entry.addEventListener('mousedown', (event) => event.preventDefault());
    entry.addEventListener('click', onChoose);
    return entry;
  }

  function numberField(label, value) {
    const field = doc.createElement('label');
    const input = doc.createElement('input');
    input.type = 'number';
    input.min = '1';
    input.max = String(MAX_TABLE_SIZE);
    input.value = String(value);
    field.append(label, input);
    return { field, input };
  }

  // Rows × columns, then "插入".
  function showTableForm() {
    const form = doc.createElement('form');
    form.className = 'editor-menu-table';
    const rows = numberField('行 ', 3);
    const columns = numberField('列 ', 3);
    const submit = doc.createElement('button');
    submit.type = 'submit';
    submit.textContent = '插入';
    form.append(rows.field, ' × ', columns.field, submit);
    form.addEventListener('submit', (event) => {
      event.preventDefault();
      const size = (input) => Math.min(MAX_TABLE_SIZE, Math.max(1, Math.floor(Number(input.value)) || 1));
      close();
      actions.insertTable(size(rows.input), size(columns.input));
    });
    menu.replaceChildren(form);
    rows.input.focus();
  }

  function open(x, y) {
    menu.replaceChildren(...MENU_ITEMS.map((entry) => {
      if (!entry) {
        const line = doc.createElement('hr');
        line.className = 'editor-menu-separator';
        return line;
      }
      const [label, key, id] = entry;
      return item(label, key, () => {
        if (id === 'table') {
          showTableForm();
          return;
        }
        close();
        actions.run(id);
      });
    }));
    menu.hidden = false;
    const view = doc.documentElement;
    const left = Math.max(0, Math.min(x, view.clientWidth - menu.offsetWidth - 4));
    const top = Math.max(0, Math.min(y, view.clientHeight - menu.offsetHeight - 4));
    menu.style.left = `${left}px`;
    menu.style.top = `${top}px`;
  }

  doc.addEventListener('mousedown', (event) => {
    if (!menu.hidden && !menu.contains(event.target)) close();
  });
  doc.addEventListener('keydown', (event) => {
    if (!menu.hidden && event.key === 'Escape') close();
  });
  return { open, close, element: menu };
}
