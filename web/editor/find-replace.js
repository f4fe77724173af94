// Find and replace in the Markdown editor: Ctrl+F finds, Ctrl+H replaces, F3 and
// Shift+F3 go to the next and previous match. Match case, whole word and regular
// expression switch the query (search-query.js). The panel is CodeMirror's dialog
// add-on at the top of the editor. A replace-all is one step of the undo history.
//
// A regular expression the writer types may take exponential time, so the page never
// runs the query itself: a worker finds every match (search-runner.js), a query that
// runs too long is stopped there with "表达式太慢，已停止", and the page only marks the
// matches on show from the offsets the worker sends. The text changing or the query
// being typed starts a new search after a short pause; one still running is dropped.
// Empty matches (a lookahead, "^") are found and replaced by inserting, as
// String.prototype.replace does; they are not highlighted.

import { buildSearchQuery, firstAtOrAfter } from './search-query.js';
import { createSearchRunner } from './search-runner.js';

// Matches beyond this many are not gathered: the count says "多于".
const matchLimit = 100000;
// A query or replacement that runs longer than this is stopped.
const searchTimeLimit = 1000;
// The pause after a keystroke in the find box, and after an edit of the text, before
// searching again.
const typingPause = 120;
const editingPause = 300;
// At most this many matches are marked among the lines on show.
const markLimit = 1000;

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

export function findReplace(cm, { workerUrl = new URL('./search-worker.js', import.meta.url).href } = {}) {
  const runner = createSearchRunner({ workerUrl, timeLimit: searchTimeLimit });
  const state = {
    panel: null,
    close: null,
    text: '',
    options: { caseSensitive: false, wholeWord: false, regexp: false },
    query: null,
    // The last answer: { query, revision, starts, ends, capped } or { query, revision, failed }.
    results: null,
    searching: null, // { query, revision, promise }
    timer: null,
    // A message that stays in place of the count until the next search is asked for.
    notice: null,
    marks: [],
    marked: null, // { results, from, to } of the marks on show
    markFrame: 0,
  };
  // Counts the changes of the text: matches are offsets into one version of it.
  let revision = 0;

  function element(selector) {
    return state.panel.querySelector(selector);
  }

  function setCount(text, invalid = false) {
    if (!state.panel) return;
    const count = element('.find-count');
    count.textContent = text;
    count.classList.toggle('invalid', invalid);
  }

  const offsetOf = (position) => cm.indexFromPos(position);
  const positionOf = (offset) => cm.posFromIndex(offset);
  const isCurrent = (results) => Boolean(results) && results.query === state.query && results.revision === revision;

  function queryRequest() {
    return { text: cm.getValue(), source: state.query.source, flags: state.query.flags };
  }

  // ---- Searching ------------------------------------------------------------------

  // The matches of the query in the text as it is now, asked of the worker once.
  function search() {
    const { query } = state;
    if (!query) return Promise.resolve(null);
    if (isCurrent(state.results)) return Promise.resolve(state.results);
    if (state.searching && state.searching.query === query && state.searching.revision === revision) {
      return state.searching.promise;
    }
    const asked = revision;
    const promise = runner.run({ kind: 'find', ...queryRequest(), limit: matchLimit }).then(
      (found) => (found === null ? null : { query, revision: asked, ...found }),
      (error) => ({ query, revision: asked, failed: error.message }),
    ).then((results) => {
      if (state.searching && state.searching.promise === promise) state.searching = null;
      if (results !== null && results.query === state.query) {
        state.results = results;
        showCount();
        markVisible();
      }
      return results;
    });
    state.searching = { query, revision: asked, promise };
    return promise;
  }

  // The answer for the query and text as they are once it arrives; null when there is
  // no query or the search failed (the panel then says why).
  async function currentResults() {
    for (;;) {
      const results = await search();
      if (!state.query) return null;
      if (isCurrent(results)) return results.failed ? null : results;
      // Overtaken by a newer query or text: wait for that one.
      if (results === null && !state.searching) return null;
    }
  }

  // Searches after `pause` ms, then `afterwards(results)`; a newer call replaces it.
  function schedule(pause, afterwards = null) {
    clearTimeout(state.timer);
    state.timer = setTimeout(async () => {
      state.timer = null;
      const results = await currentResults();
      if (results && afterwards) afterwards(results);
    }, pause);
  }

  // ---- Marks on the lines on show ---------------------------------------------------

  function clearMarks() {
    for (const mark of state.marks) mark.clear();
    state.marks = [];
    state.marked = null;
  }

  function markVisible() {
    const results = state.results;
    if (!state.panel || !isCurrent(results) || results.failed) return;
    const { from, to } = cm.getViewport();
    const { marked } = state;
    if (marked && marked.results === results && marked.from === from && marked.to === to) return;
    cm.operation(() => {
      clearMarks();
      const start = offsetOf({ line: from, ch: 0 });
      const end = offsetOf({ line: to, ch: 0 });
      const { starts, ends } = results;
      for (let i = firstAtOrAfter(ends, start + 1); i < starts.length && starts[i] < end; i += 1) {
        if (state.marks.length >= markLimit) break;
        if (ends[i] > starts[i]) {
          state.marks.push(cm.markText(positionOf(starts[i]), positionOf(ends[i]), { className: 'cm-searching' }));
        }
      }
    });
    state.marked = { results, from, to };
  }

  cm.on('viewportChange', () => {
    if (!state.panel || state.markFrame) return;
    state.markFrame = requestAnimationFrame(() => {
      state.markFrame = 0;
      markVisible();
    });
  });

  // An edit moves the marks with the text; the matches are searched again after a pause.
  // A query that was stopped as too slow is not run again at every edit: it would only
  // be stopped again, after a core's whole time for the limit at every pause in typing.
  // It runs again when the writer asks for a match or changes the query.
  cm.on('changes', () => {
    revision += 1;
    const stopped = state.results && state.results.failed && state.results.query === state.query;
    if (state.panel && state.query && !stopped) schedule(editingPause);
  });

  // ---- The count and the selection ------------------------------------------------

  // The index of the match that is the selection, or -1.
  function selectedIndex(results) {
    const from = offsetOf(cm.getCursor('from'));
    const to = offsetOf(cm.getCursor('to'));
    const index = firstAtOrAfter(results.starts, from);
    return index < results.starts.length && results.starts[index] === from && results.ends[index] === to ? index : -1;
  }

  function showCount() {
    const results = state.results;
    if (!state.query || !results || results.query !== state.query) return;
    if (state.notice) return;
    if (results.failed) {
      setCount(results.failed, true);
      return;
    }
    const count = results.starts.length;
    const current = isCurrent(results) ? selectedIndex(results) : -1;
    if (count === 0) setCount('无结果', true);
    else if (results.capped) setCount(`多于 ${matchLimit} 个`);
    else setCount(current >= 0 ? `${current + 1} / ${count}` : `${count} 个`);
  }

  function select(results, index) {
    const from = positionOf(results.starts[index]);
    const to = positionOf(results.ends[index]);
    cm.setSelection(from, to);
    cm.scrollIntoView({ from, to }, 60);
    showCount();
  }

  // Reads the query from the panel; its matches are searched after `pause` ms.
  function updateQuery(pause = 0, afterwards = null) {
    clearTimeout(state.timer);
    runner.stop();
    clearMarks();
    state.results = null;
    state.notice = null;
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
    setCount('');
    if (query === null) return;
    state.query = query;
    schedule(pause, afterwards);
  }

  // Selects the next (or previous) match from the selection, wrapping around.
  // `after`: the offset of a replacement just made, to go on from.
  async function find(reverse, after = null) {
    clearTimeout(state.timer);
    state.notice = null;
    const results = await currentResults();
    if (!results) return false;
    const { starts, ends } = results;
    const count = starts.length;
    if (count === 0) {
      showCount();
      return false;
    }
    let index;
    const current = after === null ? selectedIndex(results) : -1;
    if (current >= 0) index = current + (reverse ? -1 : 1);
    else if (after !== null) {
      index = firstAtOrAfter(starts, after.offset);
      // An empty match where an insertion ended is the one just replaced, moved on.
      if (after.empty && starts[index] === after.offset && ends[index] === after.offset) index += 1;
    } else if (reverse) index = firstAtOrAfter(starts, offsetOf(cm.getCursor('from'))) - 1;
    else index = firstAtOrAfter(starts, offsetOf(cm.getCursor('to')));
    select(results, (index + count) % count);
    return true;
  }

  // ---- Replacing ------------------------------------------------------------------

  function replacementText() {
    return state.panel ? element('.replace-input').value : '';
  }

  // Asks the worker for a replacement; null when it failed (the panel says why) or was
  // overtaken, or when the text changed meanwhile.
  async function replacementChange(request) {
    const asked = revision;
    let answer;
    try {
      answer = await runner.run({ ...request, ...queryRequest(), replacement: replacementText(), regexp: state.options.regexp });
    } catch (error) {
      setCount(error.message, true);
      return null;
    }
    return answer !== null && asked === revision ? answer : null;
  }

  function applyChange(change) {
    cm.replaceRange(change.text, positionOf(change.from), positionOf(change.to), '+replace');
  }

  async function replaceOne() {
    const results = await currentResults();
    const index = results ? selectedIndex(results) : -1;
    if (index < 0) return find(false);
    const answer = await replacementChange({ kind: 'replaceOne', start: results.starts[index], end: results.ends[index] });
    if (!answer || !answer.change) return find(false);
    const { change } = answer;
    applyChange(change);
    const offset = change.from + change.text.length;
    cm.setCursor(positionOf(offset));
    return find(false, { offset, empty: change.from === change.to });
  }

  // Every match at once, as one step of the undo history.
  async function replaceAll() {
    if (!state.query) return 0;
    clearTimeout(state.timer);
    const answer = await replacementChange({ kind: 'replaceAll' });
    if (!answer) return 0;
    const { change } = answer;
    if (change) cm.operation(() => applyChange(change));
    const replaced = change ? change.count : 0;
    state.notice = replaced === 0 ? null : `已替换 ${replaced} 个`;
    setCount(replaced === 0 ? '无结果' : state.notice, replaced === 0);
    return replaced;
  }

  // ---- The panel ------------------------------------------------------------------

  function closePanel() {
    if (state.close) state.close();
  }

  function onPanelClosed() {
    state.panel = null;
    state.close = null;
    clearTimeout(state.timer);
    runner.stop();
    clearMarks();
    state.results = null;
    state.searching = null;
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

  // As the writer types, the first match from the cursor on is shown.
  function selectFromCursor(results) {
    if (results.starts.length === 0) return;
    const index = firstAtOrAfter(results.starts, offsetOf(cm.getCursor('from')));
    select(results, index % results.starts.length);
  }

  function bindPanel(panel) {
    element('.find-input').addEventListener('input', () => updateQuery(typingPause, selectFromCursor));
    for (const box of panel.querySelectorAll('[data-option]')) box.addEventListener('change', () => updateQuery());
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
    // For the program's tests: the query as the panel would set it, without typing;
    // a promise of the number of matches.
    async search(text, options = {}) {
      open(Boolean(options.replace !== undefined));
      element('.find-input').value = text;
      for (const box of state.panel.querySelectorAll('[data-option]')) box.checked = Boolean(options[box.dataset.option]);
      if (options.replace !== undefined) element('.replace-input').value = options.replace;
      updateQuery();
      const results = await currentResults();
      return results ? results.starts.length : 0;
    },
    findNext: () => find(false),
    findPrevious: () => find(true),
    replaceOne,
    replaceAll,
    close: closePanel,
  };
}
