// Find and replace in the Markdown editor: Ctrl+F finds, Ctrl+H replaces, F3 and
// Shift+F3 go to the next and previous match. Match case, whole word and regular
// expression switch the query (search-query.js); every match is highlighted. The
// panel is CodeMirror's dialog add-on at the top of the editor; matches are found
// with its search cursor add-on. A replace-all is one step of the undo history.

import { buildSearchQuery, expandReplacement, matchesEmpty } from './search-query.js';

// Beyond this many matches the count says "多于" rather than counting on.
const countLimit = 10000;

function panelTemplate() {
  const panel = document.createElement('div');
  panel.className = 'find-panel';
  panel.innerHTML = `
    <div class="find-row">
      <input class="find-input" type="text" placeholder="查找" aria-label="查找" spellcheck="false">
      <label class="find-option" title="区分大小写"><input type="checkbox" data-option="caseSensitive">Aa</label>
      <label class="find-option" title="全词匹配"><input type="checkbox" data-option="wholeWord">全词</label>
      <label class="find-option" title="正则表达式"><input type="checkbox" data-option="regexp">.*</label>
      <span class="find-count" aria-live="polite"></span>
      <button type="button" data-action="previous" title="上一个 (Shift+F3)">上一个</button>
      <button type="button" data-action="next" title="下一个 (F3)">下一个</button>
      <button type="button" data-action="close" title="关闭 (Esc)" aria-label="关闭">×</button>
    </div>
    <div class="replace-row">
      <input class="replace-input" type="text" placeholder="替换为" aria-label="替换为" spellcheck="false">
      <button type="button" data-action="replace">替换</button>
      <button type="button" data-action="replaceAll">全部替换</button>
    </div>`;
  return panel;
}

// The overlay mode that marks every match on the lines on show.
function matchOverlay(query) {
  const sticky = new RegExp(query.source, query.flags.replace('g', '') + 'g');
  return {
    token(stream) {
      sticky.lastIndex = stream.pos;
      const match = sticky.exec(stream.string);
      if (match && match.index === stream.pos && match[0].length > 0) {
        stream.pos += match[0].length;
        return 'searching';
      }
      if (match && match[0].length > 0) stream.pos = match.index;
      else stream.skipToEnd();
      return null;
    },
  };
}

export function findReplace(cm) {
  const state = {
    panel: null,
    close: null,
    text: '',
    options: { caseSensitive: false, wholeWord: false, regexp: false },
    query: null,
    overlay: null,
  };

  function element(selector) {
    return state.panel.querySelector(selector);
  }

  function setCount(text, invalid = false) {
    if (!state.panel) return;
    const count = element('.find-count');
    count.textContent = text;
    count.classList.toggle('invalid', invalid);
  }

  // Reads the query from the panel and highlights its matches.
  function updateQuery() {
    if (state.overlay) cm.removeOverlay(state.overlay);
    state.overlay = null;
    state.query = null;
    if (state.panel) {
      state.text = element('.find-input').value;
      for (const box of state.panel.querySelectorAll('[data-option]')) state.options[box.dataset.option] = box.checked;
    }
    let query;
    try {
      query = buildSearchQuery(state.text, state.options);
    } catch (error) {
      setCount('表达式无效', true);
      return;
    }
    if (query === null || matchesEmpty(query)) {
      setCount('');
      return;
    }
    state.query = query;
    state.overlay = matchOverlay(query);
    cm.addOverlay(state.overlay, { opaque: false });
    showCount();
  }

  function countMatches() {
    let count = 0;
    let current = 0;
    const selection = cm.getCursor('from');
    const cursor = cm.getSearchCursor(state.query, { line: cm.firstLine(), ch: 0 });
    while (cursor.findNext()) {
      count += 1;
      if (current === 0 && cursor.from().line === selection.line && cursor.from().ch === selection.ch
          && cm.somethingSelected()) current = count;
      if (count >= countLimit) break;
    }
    return { count, current };
  }

  function showCount() {
    if (!state.query) return;
    const { count, current } = countMatches();
    if (count === 0) setCount('无结果', true);
    else if (count >= countLimit) setCount(`多于 ${countLimit} 个`);
    else setCount(current ? `${current} / ${count}` : `${count} 个`);
  }

  // Selects the next (or previous) match from the selection, wrapping around.
  function find(reverse) {
    if (!state.query) return false;
    const start = cm.getCursor(reverse ? 'from' : 'to');
    let cursor = cm.getSearchCursor(state.query, start);
    if (!cursor.find(reverse)) {
      cursor = cm.getSearchCursor(state.query, reverse ? { line: cm.lastLine() } : { line: cm.firstLine(), ch: 0 });
      if (!cursor.find(reverse)) {
        showCount();
        return false;
      }
    }
    cm.setSelection(cursor.from(), cursor.to());
    cm.scrollIntoView({ from: cursor.from(), to: cursor.to() }, 60);
    showCount();
    return true;
  }

  // The selection, when it is a match of the query: the cursor on it.
  function selectedMatch() {
    if (!state.query || !cm.somethingSelected()) return null;
    const cursor = cm.getSearchCursor(state.query, cm.getCursor('from'));
    const match = cursor.findNext();
    if (!match) return null;
    const from = cursor.from();
    const to = cursor.to();
    const selFrom = cm.getCursor('from');
    const selTo = cm.getCursor('to');
    const same = from.line === selFrom.line && from.ch === selFrom.ch && to.line === selTo.line && to.ch === selTo.ch;
    return same ? { cursor, match } : null;
  }

  function replacementText() {
    return state.panel ? element('.replace-input').value : '';
  }

  function replaceOne() {
    const selected = selectedMatch();
    if (selected) {
      selected.cursor.replace(expandReplacement(replacementText(), selected.match, state.options.regexp));
      cm.setCursor(selected.cursor.to());
    }
    find(false);
  }

  // Every match at once, as one step of the undo history.
  function replaceAll() {
    if (!state.query) return 0;
    const replacement = replacementText();
    let replaced = 0;
    cm.operation(() => {
      const cursor = cm.getSearchCursor(state.query, { line: cm.firstLine(), ch: 0 });
      for (let match = cursor.findNext(); match; match = cursor.findNext()) {
        cursor.replace(expandReplacement(replacement, match, state.options.regexp));
        replaced += 1;
      }
    });
    showCount();
    setCount(replaced === 0 ? '无结果' : `已替换 ${replaced} 个`, replaced === 0);
    return replaced;
  }

  function closePanel() {
    if (state.close) state.close();
  }

  function onPanelClosed() {
    state.panel = null;
    state.close = null;
    if (state.overlay) cm.removeOverlay(state.overlay);
    state.overlay = null;
  }

  function onKey(event) {
    if (event.key === 'Escape') {
      event.preventDefault();
      closePanel();
      return true;
    }
    if (event.key === 'Enter' || event.key === 'F3') {
      event.preventDefault();
      if (event.target.classList.contains('replace-input') && event.key === 'Enter') {
        if (event.ctrlKey || event.altKey) replaceAll();
        else replaceOne();
      } else {
        find(event.shiftKey);
      }
      return true;
    }
    return false;
  }

  function bindPanel(panel) {
    element('.find-input').addEventListener('input', () => {
      updateQuery();
      // As the writer types, the first match from the cursor on is shown.
      if (state.query) {
        cm.setCursor(cm.getCursor('from'));
        find(false);
      }
    });
    for (const box of panel.querySelectorAll('[data-option]')) box.addEventListener('change', updateQuery);
    element('.replace-input').addEventListener('keydown', (event) => {
      if (!onKey(event)) return;
      event.stopPropagation();
    });
    const actions = {
      previous: () => find(true), next: () => find(false), close: closePanel, replace: replaceOne, replaceAll,
    };
    panel.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-action]');
      if (button) actions[button.dataset.action]();
    });
  }

  // Opens the panel (with the replace row when asked), the selection as the query.
  function open(withReplace) {
    const selected = cm.somethingSelected() && !cm.getSelection().includes('\n') ? cm.getSelection() : null;
    if (!state.panel) {
      const panel = panelTemplate();
      for (const box of panel.querySelectorAll('[data-option]')) box.checked = state.options[box.dataset.option];
      state.close = cm.openDialog(panel, () => {}, {
        closeOnEnter: false,
        closeOnBlur: false,
        value: selected ?? state.text,
        onKeyDown: (event) => onKey(event),
        onClose: onPanelClosed,
      });
      state.panel = cm.getWrapperElement().querySelector('.CodeMirror-dialog .find-panel');
      bindPanel(state.panel);
    } else if (selected !== null) {
      element('.find-input').value = selected;
    }
    state.panel.classList.toggle('with-replace', withReplace || state.panel.classList.contains('with-replace'));
    const input = element(withReplace && element('.find-input').value !== '' ? '.replace-input' : '.find-input');
    input.focus();
    input.select();
    updateQuery();
  }

  function findAgain(reverse) {
    if (!state.query) {
      open(false);
      return;
    }
    find(reverse);
  }

  return {
    keys: {
      'Ctrl-F': () => open(false),
      'Ctrl-H': () => open(true),
      F3: () => findAgain(false),
      'Shift-F3': () => findAgain(true),
    },
    // For the program's tests: the query as the panel would set it, without typing.
    search(text, options = {}) {
      open(Boolean(options.replace !== undefined));
      element('.find-input').value = text;
      for (const box of state.panel.querySelectorAll('[data-option]')) box.checked = Boolean(options[box.dataset.option]);
      if (options.replace !== undefined) element('.replace-input').value = options.replace;
      updateQuery();
      return state.query ? countMatches().count : 0;
    },
    findNext: () => find(false),
    findPrevious: () => find(true),
    replaceOne,
    replaceAll,
    close: closePanel,
  };
}
