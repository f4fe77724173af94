// In the real preview, the incremental render (cached blocks, highlighting, typeset
// formulas, the quick search for formulas) must leave exactly the article that a
// from-scratch render leaves, along a sequence of edits.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch } from './harness/index.mjs';
import { inPreview, waitForPreviewReady } from './preview-helpers.mjs';
import { editArticle, generateArticle, randomSource } from '../render/corpus.mjs';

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
  return inPreview(app.driver).execute(`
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
      return { same: incremental === whole, incremental, whole };
    });
    useIncrementalRender = true;
    formulaCache.enabled = true;
    quickFormulaSearch.enabled = true;
    // Where they part, with a little context.
    const parting = (a, b) => {
      if (a === null || b === null) return { a, b };
      let at = 0;
      while (at < a.length && a[at] === b[at]) at += 1;
      return { at, incremental: a.slice(Math.max(0, at - 120), at + 120), whole: b.slice(Math.max(0, at - 120), at + 120) };
    };
    return results.map((r, i) => (r.same ? null : { index: i, ...parting(r.incremental, r.whole) }));`, texts);
}

test('incremental renders equal whole renders along edits', async () => {
  const random = randomSource(4242);
  let text = generateArticle(4000, 11);
  const texts = [text];
  for (let step = 0; step < 40; step += 1) {
    text = editArticle(text, random);
    texts.push(text);
  }
  const differences = (await renderBothWays(texts)).filter(Boolean);
  assert.deepEqual(differences, []);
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
    const differences = (await renderBothWays([text, `${text}\n\nmore`, text])).filter(Boolean);
    assert.deepEqual(differences, [], `under ${theme}`);
  }
  await inPreview(app.driver).execute('setCustomTheme("")');
});
