// Every built-in theme must keep the shape that the preview's theme preparation and the
// WeChat inliner rely on: rules scoped under #tavrin, variables in one :root block used
// as plain var(--name), standalone code-block rules, two-colon pseudo-elements, and
// images that are self-contained data addresses.
import test from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import * as csstree from 'css-tree';

const themesDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../web/themes');

const themeIds = [
  'gzh_default', 'orangeheart', 'rainbow', 'lapis', 'pie', 'maize', 'purple', 'phycat',
  'toutiao_default', 'zhihu_default', 'juejin_default', 'medium_default',
];

// Elements whose ::before and ::after the inliner turns into real elements.
const copiedPseudoHosts = ['h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'pre'];
const pseudoElementNames = ['before', 'after', 'marker', 'first-line', 'first-letter', 'selection', 'placeholder'];
// Styling that exists only while the reader interacts never reaches a pasted article.
const statePseudoClasses = ['hover', 'focus', 'active', 'visited', 'focus-within', 'focus-visible'];

// The definition pattern the preview uses to collect custom properties.
const definitionPattern =
  /--([a-zA-Z0-9\-]+):\s*([^;()]*\((?:[^()]*|\([^()]*\))*\)[^;()]*|[^;]+);/g;

function loadTheme(id) {
  const text = fs.readFileSync(path.join(themesDir, `${id}.css`), 'utf8');
  const errors = [];
  const ast = csstree.parse(text, { onParseError: (error) => errors.push(error.formattedMessage) });
  const rules = [];
  csstree.walk(ast, { visit: 'Rule', enter: (rule) => rules.push(rule) });
  return { text, ast, errors, rules };
}

const selectorTexts = (rule) => rule.prelude.children.toArray().map((s) => csstree.generate(s));

function declarationsOf(rule) {
  return rule.block.children.toArray()
    .filter((node) => node.type === 'Declaration')
    .map((node) => ({ property: node.property, value: csstree.generate(node.value) }));
}

function rootDefinitions(theme) {
  const roots = theme.rules.filter((rule) => selectorTexts(rule).includes(':root'));
  return new Map(roots.flatMap(declarationsOf).map((d) => [d.property.slice(2), d.value.trim()]));
}

const withoutComments = (text) => text.replace(/\/\*[\s\S]*?\*\//g, '');

test('the theme folder holds exactly the twelve built-in themes', () => {
  const files = fs.readdirSync(themesDir).filter((name) => name.endsWith('.css')).sort();
  assert.deepEqual(files, themeIds.map((id) => `${id}.css`).sort());
});

for (const id of themeIds) {
  test(`${id}: parses cleanly and scopes every rule under #tavrin`, () => {
    const theme = loadTheme(id);
    assert.deepEqual(theme.errors, []);
    const roots = theme.rules.filter((rule) => selectorTexts(rule).includes(':root'));
    assert.equal(roots.length, 1, 'one :root block');
    assert.deepEqual(selectorTexts(roots[0]), [':root'], ':root stands alone');
    for (const rule of theme.rules.filter((r) => r !== roots[0])) {
      for (const selector of selectorTexts(rule)) {
        assert.ok(selector === '#tavrin' || selector.startsWith('#tavrin '),
          `selector "${selector}" is not inside #tavrin`);
      }
    }
    assert.ok(theme.rules.some((rule) => selectorTexts(rule).join() === '#tavrin'),
      'a rule for #tavrin itself');
  });

  test(`${id}: has standalone code-block rules`, () => {
    const lists = loadTheme(id).rules.map((rule) => selectorTexts(rule).join(','));
    assert.ok(lists.includes('#tavrin pre'), 'rule of its own for "#tavrin pre"');
    assert.ok(lists.includes('#tavrin pre code'), 'rule of its own for "#tavrin pre code"');
  });

  test(`${id}: variables are defined in :root and used in the plain form`, () => {
    const theme = loadTheme(id);
    const defined = rootDefinitions(theme);
    const code = withoutComments(theme.text);
    for (const [, inside] of code.matchAll(/var\(([^)]*)\)/g)) {
      assert.match(inside, /^--[a-zA-Z0-9-]+$/, `var(${inside}) has spaces, a fallback or an odd name`);
      assert.ok(defined.has(inside.slice(2)), `--${inside.slice(2)} is used but not defined in :root`);
    }
    // Custom properties live in :root only; elsewhere the inliner would drop them.
    for (const rule of theme.rules.filter((r) => !selectorTexts(r).includes(':root'))) {
      for (const { property } of declarationsOf(rule)) {
        assert.ok(!property.startsWith('--'), `${property} is defined outside :root`);
      }
    }
    // The preview collects definitions by pattern: it must read each value whole.
    const collected = new Map([...theme.text.matchAll(definitionPattern)]
      .map(([, name, value]) => [name, value.trim().replace(/\n/g, '')]));
    assert.deepEqual(collected, defined);
  });

  test(`${id}: pseudo-elements use two colons and copied ones carry content`, () => {
    const theme = loadTheme(id);
    csstree.walk(theme.ast, {
      visit: 'PseudoClassSelector',
      enter: (node) => {
        assert.ok(!pseudoElementNames.includes(node.name), `":${node.name}" needs two colons`);
        assert.ok(!statePseudoClasses.includes(node.name), `":${node.name}" cannot be inlined`);
      },
    });
    for (const rule of theme.rules) {
      const list = selectorTexts(rule).join(',');
      const copied = copiedPseudoHosts.some((tag) => new RegExp(`\\b${tag}::(before|after)`).test(list));
      const declarations = declarationsOf(rule);
      if (copied && declarations.length > 0) {
        assert.ok(declarations.some((d) => d.property === 'content'), `${list} draws nothing without content`);
      }
    }
  });

  test(`${id}: images are self-contained data addresses the inliner can unpack`, () => {
    const theme = loadTheme(id);
    csstree.walk(theme.ast, {
      visit: 'Url',
      enter: (node) => assert.match(node.value, /^data:/, `url(${node.value.slice(0, 40)}) leaves the program`),
    });
    // Variables hold raw text: look for data addresses in the whole sheet.
    const code = withoutComments(theme.text);
    for (const [, svg] of code.matchAll(/data:image\/svg\+xml;utf8,(.*?)["']\)/g)) {
      assert.doesNotMatch(svg, /#/, 'a raw "#" would end the address early; write %23');
      const markup = decodeURIComponent(svg);
      assert.match(markup, /^<svg [^>]*xmlns=['"]http:\/\/www\.w3\.org\/2000\/svg['"][\s\S]*<\/svg>$/);
    }
    for (const [, base64] of code.matchAll(/data:image\/svg\+xml;base64,([^"')]*)/g)) {
      assert.match(Buffer.from(base64, 'base64').toString('utf8'), /^<svg [\s\S]*<\/svg>$/);
    }
    assert.doesNotMatch(code, /url\(\s*["']?(https?:)?\/\//, 'no address on an outside host');
    assert.doesNotMatch(code, /@import|@font-face/, 'no sheets or fonts loaded from elsewhere');
  });
}

test('gzh_default is the commented template with empty slots to fill', () => {
  const theme = loadTheme('gzh_default');
  const labels = [
    '全局变量', '全局属性', '全局子元素属性', '支持分组', '段落', '加粗', '斜体', '一级标题', '标题文字',
    '标题前缀，h1-h6都支持前缀', '标题后缀，h1-h6都支持后缀', '二级标题', '三-六级标题', '列表', '列表元素',
    '图片', '表格', '表格单元格', '表格表头', '表格斑马条纹效果', '引用块', '引用块前缀', '引用块后缀',
    '行内代码', '代码块外围', '代码块', '分割线', '链接', '原始链接旁脚注上标', '脚注行', '脚注行内编号',
    '脚注行内文字',
  ];
  const comments = [...theme.text.matchAll(/\/\*\s*([^*]*?)\s*\*\//g)].map((m) => m[1]);
  assert.deepEqual(comments.filter((c) => labels.includes(c)), labels);
  const emptySlots = theme.rules
    .filter((rule) => rule.block.children.isEmpty)
    .map((rule) => selectorTexts(rule).join(','));
  assert.deepEqual(emptySlots, [
    '#tavrin p', '#tavrin p strong', '#tavrin p em', '#tavrin h1 span', '#tavrin h1::before',
    '#tavrin h1::after', '#tavrin blockquote::before', '#tavrin blockquote::after',
  ]);
});
