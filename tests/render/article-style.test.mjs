import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { webDir } from '../support/page-modules.mjs';
import { modifyCodeblockCss, replaceCSSVariables } from '../../web/render/theme-preparation.js';
import { applyArticleStyle, recolour, themeAccent } from '../../web/render/article-style.js';
import { defaultArticleStyle } from '../../web/core/article-style-settings.js';
import { builtinThemes } from '../../web/utils.js';
import { parseColour, rgbToHsl } from '../../web/core/colour.js';

const style = (fields) => ({ ...defaultArticleStyle, ...fields });
const blue = parseColour('#0069c2');
const pink = parseColour('#d81b60');
const withAccent = (css, accent = '#d81b60') => applyArticleStyle(css, style({ accent }), blue);

test('with every choice at the theme default, each theme comes back character for character', () => {
  for (const { id } of builtinThemes) {
    const text = fs.readFileSync(path.join(webDir, 'themes', `${id}.css`), 'utf8');
    const prepared = modifyCodeblockCss(replaceCSSVariables(text), '14px', null);
    assert.equal(applyArticleStyle(prepared, defaultArticleStyle, themeAccent(text)), prepared, id);
    assert.equal(applyArticleStyle(prepared, { ...defaultArticleStyle, accent: 'nonsense' }, themeAccent(text)), prepared, id);
  }
});

test('the accent becomes the chosen colour exactly, in the notation it was written in', () => {
  const cases = [
    ['#tavrin a{color:#0069c2}', '#tavrin a{color:#d81b60}'],
    ['#tavrin a{color:#0069C2}', '#tavrin a{color:#d81b60}'],
    ['#tavrin a{color:rgb(0, 105, 194)}', '#tavrin a{color:rgb(216, 27, 96)}'],
    ['#tavrin a{background:rgba(0,105,194,.2)}', '#tavrin a{background:rgba(216, 27, 96, 0.2)}'],
    ['#tavrin a{border-bottom:1px solid #0069c2}', '#tavrin a{border-bottom:1px solid #d81b60}'],
    ["#tavrin h2::before{background:url(\"data:image/svg+xml;utf8,<svg><path fill='%230069c2'/></svg>\")}",
      "#tavrin h2::before{background:url(\"data:image/svg+xml;utf8,<svg><path fill='%23d81b60'/></svg>\")}"],
  ];
  for (const [css, expected] of cases) assert.equal(withAccent(css), expected, css);
});

test('neutrals, other hues and selectors stay as written', () => {
  const css = '#tavrin #bad p{color:#333;background:#f7f7f7;box-shadow:0 0 2px rgba(0,0,0,.55);border-color:#ff502c;outline-color:white}';
  assert.equal(withAccent(css), css);
});

test('shades of the accent move to the chosen hue keeping their place in lightness', () => {
  const cases = [
    { colour: '#e6f0fa', lighter: true },
    { colour: '#004a8a', lighter: false },
    { colour: 'rgba(0, 120, 220, 0.3)', lighter: null },
  ];
  const chosen = rgbToHsl(pink);
  for (const { colour, lighter } of cases) {
    const moved = recolour(parseColour(colour), blue, pink);
    assert.ok(moved, colour);
    const hsl = rgbToHsl(moved);
    assert.ok(Math.abs(hsl.h - chosen.h) < 1, `${colour}: hue ${hsl.h}`);
    if (lighter === true) assert.ok(hsl.l > chosen.l, colour);
    if (lighter === false) assert.ok(hsl.l < chosen.l, colour);
    assert.equal(moved.a, parseColour(colour).a);
  }
  // A gradient's stops and the colours of a Base64 SVG image move with it.
  const gradient = withAccent('#tavrin h2{background:linear-gradient(90deg,#0069c2,#4a9be0)}');
  assert.match(gradient, /linear-gradient\(90deg,#d81b60,#[0-9a-f]{6}\)/);
  assert.doesNotMatch(gradient, /#4a9be0/);
  const svg = Buffer.from("<svg><path fill='#0069c2'/></svg>").toString('base64');
  const image = withAccent(`#tavrin h2::before{background:url("data:image/svg+xml;base64,${svg}")}`);
  const inside = Buffer.from(/base64,([^"]+)/.exec(image)[1], 'base64').toString();
  assert.equal(inside, "<svg><path fill='#d81b60'/></svg>");
});

test('the accent is the declared one, else the most used saturated colour', () => {
  const cases = [
    [':root{--accent-color: rgb(239, 112, 96);}#tavrin a{color:#0069c2}', 'rgb(239, 112, 96)'],
    ['#tavrin a{color:#0069c2}#tavrin h2{color:#e49123;border-color:#e49123}#tavrin p{color:#333;background:#333}', '#e49123'],
    ['#tavrin p{color:#333}', null],
  ];
  for (const [css, expected] of cases) {
    assert.deepEqual(themeAccent(css), expected === null ? null : parseColour(expected), css);
  }
});

test('font, body size, indent and justification', () => {
  const css = '#tavrin{font-family:Arial;font-size:16px}#tavrin h1{font-size:24px;font-family:Impact}#tavrin pre{font-size:14px}#tavrin pre code{font-family:monospace}#tavrin h2{font-size:1.2em}';
  const out = applyArticleStyle(css, style({ font: 'serif', fontSize: 17, indent: true, justify: true }), null);
  assert.match(out, /^#tavrin\{font-family:Georgia[^;]*serif;font-size:17px\}/);
  assert.match(out, /#tavrin h1\{font-size:25\.5px;font-family:Georgia/);
  assert.match(out, /#tavrin pre\{font-size:14px\}#tavrin pre code\{font-family:monospace\}#tavrin h2\{font-size:1\.2em\}/);
  assert.match(out, /#tavrin>p\{text-indent:2em;text-align:justify\}$/);
  // A theme that sets no pixel size on the article gets one.
  assert.equal(applyArticleStyle('#tavrin{line-height:1.75}', style({ fontSize: 15 }), null), '#tavrin{line-height:1.75}#tavrin{font-size:15px}');
});
