// Each built-in theme run through the preview's theme preparation and the WeChat
// inliner's reading of pseudo-elements: the decorations that a theme draws with
// ::before and ::after must come out as the content, markup and style of real elements,
// and the code-block settings must reach the theme's code rules.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import '../support/page-modules.mjs';
import { modifyCodeblockCss, replaceCSSVariables } from '../../web/render/theme-preparation.js';
import { collectStyleRules, combineStyleSheets } from '../../web/publish/css-rules.js';
import { pseudoDeclarationMap, pseudoElementParts, pseudoElementShown } from '../../web/publish/pseudo-element.js';

const themesDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../web/themes');

const prepare = (id, fontSize = '12px', fontFamily = null) => modifyCodeblockCss(
  replaceCSSVariables(fs.readFileSync(path.join(themesDir, `${id}.css`), 'utf8')), fontSize, fontFamily);

// What the WeChat copy puts in place of each pseudo-element that the theme draws, by the
// element its rules name ("h2::before" for "#tavrin h2::before").
function emulatedElements(id) {
  const rules = collectStyleRules(combineStyleSheets([prepare(id)]));
  const bySide = new Map();
  let order = 0;
  for (const rule of rules) {
    for (const selector of rule.selectors || []) {
      const entry = { specificity: selector.specificity, order: order++, declarations: rule.declarations };
      if (selector.pseudo !== 'before' && selector.pseudo !== 'after') continue;
      const where = `${selector.hostText.replace(/^#tavrin /, '')}::${selector.pseudo}`;
      if (!bySide.has(where)) bySide.set(where, []);
      bySide.get(where).push(entry);
    }
  }
  const found = {};
  for (const [where, entries] of bySide) {
    const map = pseudoDeclarationMap(entries);
    if (pseudoElementShown(map)) found[where] = pseudoElementParts(map);
  }
  return found;
}

const svgOf = (fill) => new RegExp(`^<svg [^]*fill=['"]${fill}['"][^]*</svg>$`, 'i');

// Per theme: every emulated element expected, with what it must hold.
const decorations = {
  gzh_default: {},
  orangeheart: {
    'h2::after': { text: '', style: /border-bottom: 36px solid #efebe9; border-right: 20px solid transparent/ },
  },
  rainbow: { 'blockquote::before': { text: '🌈', style: /display: block/ } },
  lapis: {},
  pie: {
    'h1::after': { text: '', style: /border-bottom: 2px dashed #da282a/ },
    'h3::before': { text: '', style: /border-radius: 50%; background-color: #e6514e/ },
    'h4::before': { text: '', style: /height: 2px; background-color: #f27f79/ },
    'blockquote::before': { text: '“', style: /color: #da282a/ },
  },
  maize: { 'h2::before': { markup: svgOf('#ffb11b'), style: /display: inline-block/ } },
  purple: { 'h1::after': { text: '', style: /border-bottom: 2px solid #8064a9/ } },
  phycat: {
    'h3::after': { markup: svgOf('#3db8bf'), style: /width: 1.2em/ },
    'h4::before': { text: '', style: /background: #3db8bf/ },
    'h4::after': { markup: svgOf('#089ba3'), style: /width: 1.2em/ },
    'h5::before': { text: '', style: /background: #ffffff; border: 2px solid #3db8bf/ },
    'h5::after': { markup: svgOf('#3db8bf'), style: /width: 1.2em/ },
    'h6::before': { text: '⁘', style: /color: #3db8bf/ },
    'h6::after': { markup: svgOf('#3db8bf'), style: /width: 1.2em/ },
  },
  toutiao_default: {
    ...Object.fromEntries(['h1', 'h2', 'h3', 'h4', 'h5', 'h6'].map((tag) => [
      `${tag}::before`, { markup: svgOf('#FF5E5E'), style: /width: 16px; height: 20px/ }])),
    'blockquote::before': { text: ' ', style: /background: #f2f2f2/ },
  },
  zhihu_default: {},
  juejin_default: {},
  medium_default: {},
};

for (const [id, expected] of Object.entries(decorations)) {
  test(`${id}: pseudo-elements become the expected WeChat elements`, () => {
    const found = emulatedElements(id);
    assert.deepEqual(Object.keys(found).sort(), Object.keys(expected).sort());
    for (const [where, want] of Object.entries(expected)) {
      const parts = found[where];
      assert.equal(parts.images.length, 0, `${where} loads no image from elsewhere`);
      if ('text' in want) {
        assert.equal(parts.markup, null, `${where} holds text, not markup`);
        assert.equal(parts.text, want.text, `${where} text`);
      } else {
        assert.match(parts.markup ?? '', want.markup, `${where} markup`);
      }
      assert.match(parts.style, want.style, `${where} style`);
      assert.doesNotMatch(parts.style, /var\(|url\(/, `${where} style is resolved and holds no address`);
    }
  });

  test(`${id}: prepared text is resolved and takes the code-block settings`, () => {
    const prepared = prepare(id, '15px', 'JetBrains Mono');
    assert.doesNotMatch(prepared, /var\(|:root/);
    const rules = collectStyleRules(combineStyleSheets([prepared]));
    const only = (list) => rules.filter((rule) => rule.listText === list);
    const [pre] = only('#tavrin pre');
    assert.ok(pre.declarations.some(([p, v]) => p === 'font-size' && v === '15px'), 'code font size');
    const [code] = only('#tavrin pre code');
    const families = code.declarations.filter(([p]) => p === 'font-family').map(([, v]) => v);
    // Set before the theme's own families, or as one quoted name where the rule has none.
    assert.match(families.at(-1) ?? '', /^("JetBrains Mono"$|JetBrains Mono, \S)/, `code font family: ${families}`);
  });
}
