// In the real preview, the incremental render (cached blocks, highlighting, typeset
// formulas, the quick search for formulas) must leave exactly the article that a
// from-scratch render leaves, along a sequence of edits.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from '../support/program.mjs';
import { inPreview, waitForPreviewReady } from '../support/preview-driver.mjs';
import { editArticle, generateArticle, randomSource } from '../support/corpus.mjs';

let app;

before(async () => {
  app = await launch();
  await waitForPreviewReady(app.driver);
});

after(async () => {
  await app?.quit();
});

// Both renders of each text, in the page; the menu's per-element counter is the one
// part that differs between any two renders and is left out.
async function renderBothWays(texts) {
  const results = await inPreview(app.driver).execute(`
    const strip = (html) => html.replace(/ ctxtmenu_counter="\\d+"/g, '');
    const render = (text, incremental) => {
      useIncrementalRender = incremental;
      formulaCache.enabled = incremental;
      quickFormulaSearch.enabled = incremental;
      setContent(text);
      const article = document.getElementById('tavrin');
      return article ? strip(article.innerHTML) : null;
    };
    const results = arguments[0].map((text) => {
      const incremental = render(text, true);
      const whole = render(text, false);
      return { incremental, whole };
    });
    useIncrementalRender = true;
    formulaCache.enabled = true;
    quickFormulaSearch.enabled = true;
    return results;`, texts);
  return partings(results.map((r) => r.incremental), results.map((r) => r.whole));
}

// Where each pair of renders parts, with a little context; nothing for equal pairs.
function partings(first, second) {
  return first.map((a, index) => {
    const b = second[index];
    if (a === b) return null;
    if (a === null || b === null) return { index, a, b };
    let at = 0;
    while (at < a.length && a[at] === b[at]) at += 1;
    return { index, at, first: a.slice(Math.max(0, at - 120), at + 120), second: b.slice(Math.max(0, at - 120), at + 120) };
  }).filter(Boolean);
}

test('incremental renders equal whole renders along edits', async () => {
  const random = randomSource(4242);
  let text = generateArticle(4000, 11);
  const texts = [text];
  for (let step = 0; step < 40; step += 1) {
    text = editArticle(text, random);
    texts.push(text);
  }
  assert.deepEqual(await renderBothWays(texts), []);
});

// The font around a formula decides part of its output (the container's font size), so
// a formula kept from one place or one theme must not be reused in another.
test('reused formulas match whole renders across places and theme changes', async () => {
  const formulas = '$x_{1}^2 + \\alpha$ and $\\frac{a}{b}$';
  const text = [
    `## Heading ${formulas}`,
    `Paragraph ${formulas}`,
    `> Quote ${formulas}`,
    `- item ${formulas}`,
    `| a |\n|---|\n| ${formulas} |`,
    '$$\n\\int_0^1 f(x)\\,dx\n$$',
    // Every other kind of delimiter, and text with none.
    'Costs \\\\$5, not \\\\$6; \\\\(a^2\\\\) here.',
    'Shown \\\\[b_1\\\\] as written.',
    '\\begin{align} x &= 1 \\\\ y &= 2 \\end{align}',
    '<div class="note">$z$ <span>plain</span> <b>$w$</b></div>',
    'Plain words only, **bold** and `code $not$`.',
  ].join('\n\n');
  const themes = [
    '#tavrin h2 span { font-family: serif; } #tavrin p { font-family: monospace; font-size: 13px; }',
    '#tavrin h2 span { font-family: monospace; } #tavrin p { font-family: serif; font-size: 19px; } #tavrin td { font-family: sans-serif; }',
  ];
  for (const theme of themes) {
    await inPreview(app.driver).execute('setCustomTheme(arguments[0])', theme);
    assert.deepEqual(await renderBothWays([text, `${text}\n\nmore`, text]), [], `under ${theme}`);
  }
  await inPreview(app.driver).execute('setCustomTheme("")');
});

// The article kept and patched block by block, along a sequence of edits, against a
// fresh whole render of each text. A mark on the article's elements (a property, which
// the HTML does not show) tells which renders kept most of them.
async function patchedAndWhole(texts) {
  const { kept, patched, whole } = await inPreview(app.driver).execute(`
    const strip = (html) => html.replace(/ ctxtmenu_counter="\\d+"/g, '');
    const article = () => document.getElementById('tavrin');
    const patched = [];
    let kept = 0;
    for (const text of arguments[0]) {
      const before = article() ? [...article().children] : [];
      before.forEach((element) => { element.seenBefore = true; });
      setContent(text);
      const now = article() ? [...article().children] : [];
      if (before.length > 4 && now.filter((element) => element.seenBefore).length * 2 > now.length) kept += 1;
      patched.push(article() ? strip(article().innerHTML) : null);
    }
    useIncrementalRender = false;
    formulaCache.enabled = false;
    quickFormulaSearch.enabled = false;
    const whole = arguments[0].map((text) => {
      setContent(text);
      return article() ? strip(article().innerHTML) : null;
    });
    useIncrementalRender = true;
    formulaCache.enabled = true;
    quickFormulaSearch.enabled = true;
    return { kept, patched, whole };`, texts);
  return { kept, differences: partings(patched, whole) };
}

test('patched articles equal whole renders along edits', async () => {
  const random = randomSource(977);
  let text = generateArticle(6000, 13);
  const texts = [text];
  for (let step = 0; step < 60; step += 1) {
    text = editArticle(text, random);
    texts.push(text);
  }
  const { kept, differences } = await patchedAndWhole(texts);
  assert.deepEqual(differences, []);
  assert.ok(kept > texts.length / 2, `elements kept in ${kept} of ${texts.length} renders`);
});

// Things that reach across blocks: raw HTML left open in one block and closed in a
// later one, a comment or a formula running over a blank line, reference definitions
// after their use, formula definitions, display formulas next to text.
test('patched articles equal whole renders where blocks reach into each other', async () => {
  const start = ['# Title', 'Para one with [a link][r].', '$$\nx^2\n$$', 'Para two $y$.', '> quote',
    '```js\ncode\n```', '- item\n- item', 'Last para.'].join('\n\n');
  const steps = [
    (t) => t.replace('Para one', '<div class="open">Para one'),
    (t) => t.replace('Last para.', 'Last para.</div>'),
    (t) => t.replace('<div class="open">', ''),
    (t) => t.replace('</div>', ''),
    (t) => `${t}\n\n[r]: https://example.com/r`,
    (t) => t.replace('Para two', 'Para <!-- open'),
    (t) => t.replace('> quote', '> quote -->'),
    (t) => t.replace('<!-- open', 'two').replace(' -->', ''),
    (t) => t.replace('Para two $y$.', 'Para two $\\def\\z{3}\\z$.'),
    (t) => t.replace('# Title', '# Title $\\z$'),
    (t) => t.replace('$\\def\\z{3}\\z$', '$y$').replace('# Title $\\z$', '# Title'),
    (t) => t.replace('Para two $y$.', 'Para two $y\n\nstill$ text.'),
    (t) => t.replace('- item\n- item', '<table><tr><td>a'),
    (t) => t.replace('Last para.', 'Last</td></tr></table> para.'),
    (t) => t.replace('<table><tr><td>a', '- item').replace('</td></tr></table>', ''),
    (t) => t.replace('Last para.', '<img src="x.png">\ntext'),
  ];
  const texts = [start];
  for (const step of steps) texts.push(step(texts[texts.length - 1]));
  const { differences } = await patchedAndWhole(texts);
  assert.deepEqual(differences, []);
});
