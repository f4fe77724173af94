// The WeChat dark-mode preview: while on, the preview shows the article as WeChat's reader
// shows the WeChat copy in dark mode. WeChat converts only the copy's inline declarations
// (core/wechat-darkmode.js), so each top-level block of the article is copied, its rules
// written inline as the WeChat copy writes them (publish/inline-rules.js), its
// pseudo-elements taken as the real elements the copy makes of them, and the pass run on
// that; what it changes is put on the preview's own elements through one style layer
// (`darkmode`) of rules addressed by position, with !important as the reader writes them.
// The article itself is never touched, so copies, the draft and exports stay light.
//
// Blocks are converted once and kept by element: a patched render converts only the new
// blocks, and an article change (typesetting, footnotes) drops the blocks it touched.
// Formulas and drawn diagrams (SVG) are left as WeChat leaves them; images keep their pixels.

import { convertDarkTree, darkPage } from '../core/wechat-darkmode.js';
import { inlineRuleSteps } from '../publish/inline-rules.js';
import { pseudoDeclarationMap } from '../publish/pseudo-element.js';
import { runSteps } from '../preflight/steps.js';
import { rgbText } from '../core/colour.js';

const LAYER_ID = 'darkmode';
// The article, not the copy the long-image export parks in the page (class "invisible"),
// which stays light.
const ARTICLE = '#tavrin:not(.invisible)';
// Parts that the pass leaves alone and that are not walked.
const untouched = new Set(['svg', 'mjx-container', 'script', 'style']);

function ownText(element) {
  for (const node of element.childNodes) if (node.nodeType === 3 && node.data.trim() !== '') return true;
  return false;
}

function inlineDeclarations(element) {
  const style = element.style;
  const found = [];
  if (!style) return found;
  for (let i = 0; i < style.length; i += 1) found.push([style[i], style.getPropertyValue(style[i])]);
  return found;
}

// Elements of one tag and class list (and pseudo-element side) form a group; a group
// whose members all change alike gets one rule by tag and class, not one per element.
function groupOf(element) {
  return [element.localName, ...[...element.classList].sort()].join('.');
}

function pseudoRecord(entries, side, path, group) {
  if (!entries || entries.length === 0) return null;
  const map = pseudoDeclarationMap(entries);
  const content = map.get('content');
  if (content === undefined || /^\s*(none|normal)\s*$/.test(content)) return null;
  const declarations = [...map].filter(([property]) => property !== 'content')
    .map(([property, value]) => [property, value.replace(/\s*!important\s*$/, '')]);
  const text = /["'][^"']+["']/.test(content);
  return { tag: 'section', declarations, attributes: {}, text, children: [], target: { path, pseudo: side, group: `${group}::${side}` } };
}

// The record tree of a copied element, each record knowing where its element lies
// (child indices from the block).
function recordTree(element, pseudo, path) {
  const children = [];
  let index = 0;
  for (let child = element.firstElementChild; child; child = child.nextElementSibling, index += 1) {
    const childPath = [...path, index];
    if (untouched.has(child.localName)) continue;
    children.push(recordTree(child, pseudo, childPath));
  }
  const sides = pseudo.get(element);
  const group = groupOf(element);
  const before = sides && pseudoRecord(sides.before, 'before', path, group);
  const after = sides && pseudoRecord(sides.after, 'after', path, group);
  if (before) children.unshift(before);
  if (after) children.push(after);
  return {
    tag: element.localName,
    declarations: inlineDeclarations(element),
    attributes: { bgcolor: element.getAttribute('bgcolor'), color: element.getAttribute('color') },
    text: ownText(element),
    children,
    target: { path, pseudo: null, group },
  };
}

// What the pass changes in each of `blocks` (top-level elements of `article`), as lists
// of { path, pseudo, group, declarations } for every element (empty declarations where
// nothing changes), with an entry marked `root` for the article itself in every list.
// The blocks are copied into one copy of the article, so the rules are matched once.
export function convertBlocks(article, blocks, rules) {
  const shell = article.cloneNode(false);
  const copies = blocks.map((block) => shell.appendChild(block.cloneNode(true)));
  const { pseudo } = runSteps(inlineRuleSteps(shell, rules, true));
  const blockRecords = copies.map((copy) => recordTree(copy, pseudo, []));
  const rootRecord = {
    tag: 'section',
    declarations: inlineDeclarations(shell),
    attributes: {},
    text: ownText(shell),
    children: blockRecords,
    target: { root: true, path: [], pseudo: null },
  };
  const changes = convertDarkTree(rootRecord);
  const rootChange = changes.has(rootRecord) ? [{ ...rootRecord.target, declarations: changes.get(rootRecord) }] : [];
  // Every element, changed or not: whether a group changes alike is decided over all.
  const collect = (record, found) => {
    found.push({ ...record.target, declarations: changes.get(record) || [] });
    for (const child of record.children) collect(child, found);
    return found;
  };
  return blockRecords.map((record) => collect(record, [...rootChange]));
}

function selectorOf(blockIndex, { root, path, pseudo }) {
  if (root) return ARTICLE;
  const steps = [blockIndex, ...path].map((index) => `>:nth-child(${index + 1})`).join('');
  return `${ARTICLE}${steps}${pseudo ? `::${pseudo}` : ''}`;
}

function declarationText(declarations) {
  return declarations.map(([property, value]) => `${property}:${value} !important`).join(';');
}

function parseGroup(key) {
  const [element, pseudo = null] = key.split('::');
  const [tag, ...classes] = element.split('.');
  return { tag, classes, pseudo };
}

// Whether a selector by tag and classes for `key` would also reach another group's
// elements (the same tag with more classes).
function hasNarrowerGroup(key, groups) {
  const own = parseGroup(key);
  for (const other of groups.keys()) {
    if (other === key) continue;
    const them = parseGroup(other);
    if (them.tag === own.tag && them.pseudo === own.pseudo && them.classes.length > own.classes.length
        && own.classes.every((name) => them.classes.includes(name))) return true;
  }
  return false;
}

// Drawn SVG and formulas are left alone, whatever their parts are called.
function groupSelector(key) {
  const { tag, classes, pseudo } = parseGroup(key);
  const compound = `${CSS.escape(tag)}${classes.map((name) => `.${CSS.escape(name)}`).join('')}`;
  return `${ARTICLE} ${compound}:not(svg *):not(mjx-container *)${pseudo ? `::${pseudo}` : ''}`;
}

// `document`: the preview's; `readRules()`: the combined rule list of the sheets in force
// (css-rules.js), as the WeChat copy uses them.
export function createDarkPreview({ document, readRules }) {
  let on = false;
  let blocks = new WeakMap();
  let observed = null;
  let rules = null;
  let scheduled = false;
  // For the benchmark: refreshes run, their time, blocks converted and conversion time.
  const stats = { refreshes: 0, ms: 0, blocks: 0, convertMs: 0 };
  const observer = new MutationObserver((records) => {
    forgetTouched(records);
    schedule();
  });

  function forgetTouched(records) {
    for (const record of records) {
      let node = record.target;
      while (node && node.parentNode !== observed) node = node.parentNode;
      if (node) blocks.delete(node);
    }
  }

  function layer() {
    let element = document.getElementById(LAYER_ID);
    if (!element) {
      element = document.createElement('style');
      element.id = LAYER_ID;
    }
    // Always last, over every other layer.
    if (element !== document.head.lastElementChild) document.head.appendChild(element);
    return element;
  }

  // Before the next paint: a microtask, not an animation frame, which the engine runs
  // only about once a second in a frame the writer has not clicked into.
  function schedule() {
    if (!on || scheduled) return;
    scheduled = true;
    queueMicrotask(() => {
      scheduled = false;
      refresh();
    });
  }

  // Converts the blocks not yet converted and writes the layer.
  function refresh() {
    if (!on) return;
    const started = performance.now();
    try {
      writeLayer();
    } finally {
      stats.refreshes += 1;
      stats.ms += performance.now() - started;
    }
  }

  function writeLayer() {
    const article = document.getElementById('tavrin');
    if (article !== observed) {
      observer.disconnect();
      blocks = new WeakMap();
      observed = article;
      if (article) observer.observe(article, { subtree: true, childList: true, attributes: true, characterData: true });
    } else {
      forgetTouched(observer.takeRecords());
    }
    const base = `html,body{background:${rgbText(darkPage.background)} !important}${ARTICLE}{color:${rgbText(darkPage.text)} !important;box-shadow:none !important}`;
    if (!article) {
      layer().textContent = base;
      return;
    }
    if (!rules) rules = readRules();
    const texts = [base];
    const all = [...article.children];
    const fresh = all.filter((block) => !blocks.has(block));
    if (fresh.length > 0) {
      let converted;
      const convertStart = performance.now();
      try {
        converted = convertBlocks(article, fresh, rules);
        stats.blocks += fresh.length;
        stats.convertMs += performance.now() - convertStart;
      } catch (error) {
        console.warn('深色预览转换失败', error);
        converted = fresh.map(() => []);
      }
      fresh.forEach((block, i) => blocks.set(block, converted[i]));
    }
    let rootRule = null;
    const groups = new Map();
    all.forEach((block, index) => {
      for (const entry of blocks.get(block)) {
        const text = declarationText(entry.declarations);
        if (entry.root) {
          if (text) rootRule = `${ARTICLE}{${text}}`;
          continue;
        }
        let group = groups.get(entry.group);
        if (!group) groups.set(entry.group, (group = { texts: new Set(), members: [] }));
        group.texts.add(text);
        group.members.push({ index, entry, text });
      }
    });
    for (const [key, group] of groups) {
      if (group.texts.size === 1 && !hasNarrowerGroup(key, groups)) {
        const [text] = group.texts;
        if (text) texts.push(`${groupSelector(key)}{${text}}`);
        continue;
      }
      for (const { index, entry, text } of group.members) if (text) texts.push(`${selectorOf(index, entry)}{${text}}`);
    }
    if (rootRule) texts.splice(1, 0, rootRule);
    const sheet = texts.join('\n');
    const element = layer();
    if (element.textContent !== sheet) element.textContent = sheet;
  }

  // The theme or another layer changed: every block is converted again.
  function restyle() {
    rules = null;
    blocks = new WeakMap();
    if (on) refresh();
  }

  function setOn(value) {
    if (on === Boolean(value)) return;
    on = Boolean(value);
    if (on) {
      observed = null;
      refresh();
    } else {
      observer.disconnect();
      observed = null;
      blocks = new WeakMap();
      const element = document.getElementById(LAYER_ID);
      if (element) element.remove();
    }
  }

  return { setOn, schedule, restyle, isOn: () => on, stats: () => ({ ...stats }) };
}
