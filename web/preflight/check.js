// The WeChat pre-flight check itself: the copy's figures against WeChat's limits, its
// heaviest blocks and the findings of the article, in steps that let keys through.

import { characterCount, findingTotal, htmlTextCharacterSteps, preflightFindingSteps, sizeLevel, utf8Length, utf8LengthSteps } from './findings.js';
import { eachInSlices, runStepsPaused } from './steps.js';
import { articleTitle, findFencedCodeBlocks, lineStarts, markdownReferenceSteps, positionAt } from './references.js';
import { getWechatImageCdnPrefix } from '../utils.js';
import { isDiagramFence } from '../render/diagram-source.js';
import { darkContrastProblems } from './dark-contrast.js';

// Copies longer than this are not parsed whole (one step that cannot be cut into slices):
// they are more than twice WeChat's limit, and are measured by a scan of their text.
export const preflightParsedCopyLimit = 2000000;

// `pause` is awaited between the steps; the copy's text is parsed as a paste would.
// `footnotes`: whether the article's links become footnotes.
export async function checkCopy(html, markdown, previewDocument, pause = () => undefined, parsedCopyLimit = preflightParsedCopyLimit,
  footnotes = false) {
  const copy = html.length <= parsedCopyLimit ? new DOMParser().parseFromString(html, 'text/html') : null;
  await pause();
  const figures = {
    characters: copy ? characterCount(copy.body.textContent) : await runStepsPaused(htmlTextCharacterSteps(html), pause),
    bytes: await runStepsPaused(utf8LengthSteps(html), pause),
  };
  const level = sizeLevel(figures);
  await pause();
  // Diagrams are weighed whatever the size: one alone may be too heavy.
  let heavyBlocks = [];
  if (copy) {
    heavyBlocks = level === 'ok'
      ? diagramBlocksOf(copy, markdown, lineStarts(markdown))
      : await heavyBlocksOf(copy, previewDocument, markdown, pause);
  }
  await pause();
  // A copy past WeChat's limits is not pasted as it stands: its dark-mode colours wait.
  const article = copy && level !== 'error' ? copy.getElementById('tavrin') : null;
  const darkContrast = article ? placeTexts(darkContrastProblems(article), markdown) : [];
  return checkArticle(markdown, figures, level, heavyBlocks, pause, footnotes, darkContrast);
}

// Each problem placed at the first line of the Markdown that holds the start of its text.
function placeTexts(problems, markdown) {
  const starts = lineStarts(markdown);
  return problems.map((problem) => {
    const offset = problem.text ? markdown.indexOf(problem.text.slice(0, 12)) : -1;
    return { ...problem, ...positionAt(starts, Math.max(0, offset)) };
  });
}

// The check of an article whose copy is known to be past WeChat's byte limit without
// converting it (copy-floor.js): `floor` is the bound, shown as at least so much; the
// heaviest blocks are weighed as the preview holds them, which puts them in the order
// their copies would have.
export async function checkPastLimit(floor, markdown, previewDocument, pause = () => undefined, footnotes = false) {
  const figures = { characters: floor.characters, bytes: floor.bytes, atLeast: true };
  const article = previewDocument.getElementById('tavrin');
  const heavyBlocks = await heavyBlocksOf(article, previewDocument, markdown, pause);
  return checkArticle(markdown, figures, sizeLevel(figures), heavyBlocks, pause, footnotes);
}

async function checkArticle(markdown, figures, level, heavyBlocks, pause, footnotes, darkContrast = []) {
  await pause();
  const findings = await runStepsPaused(preflightFindingSteps({
    references: await runStepsPaused(markdownReferenceSteps(markdown), pause),
    title: articleTitle(markdown),
    figures,
    heavyBlocks,
    cdnPrefix: getWechatImageCdnPrefix(),
    footnotes,
    darkContrast,
  }), pause);
  return { markdown, figures, level, findings, findingCount: findingTotal(findings) };
}

// The diagrams of the copy (or of the article) with their sizes, paired in order with
// the diagram fences of the Markdown.
export function diagramBlocksOf(copy, markdown, starts) {
  const fences = findFencedCodeBlocks(markdown).filter((offset) => isDiagramFence(markdown, offset));
  return [...copy.querySelectorAll('section.mermaid-diagram')].map((diagram, i) => ({
    kind: 'diagram',
    bytes: utf8Length(diagram.outerHTML),
    characters: characterCount(diagram.textContent),
    ...positionAt(starts, i < fences.length ? fences[i] : 0),
  }));
}

// The formulas, code blocks and diagrams of the copy (or of the article) with their sizes and places in the Markdown. The
// copy keeps the preview's order, so the nth formula of the copy is the nth of the
// preview, whose TeX source finds its place; code blocks pair with the fences in order.
export async function heavyBlocksOf(copy, previewDocument, markdown, pause) {
  const starts = lineStarts(markdown);
  const blocks = [];
  const live = previewDocument.querySelectorAll('#tavrin .block-equation, #tavrin .inline-equation');
  let searchFrom = 0;
  const measureFormula = (formula, i) => {
    const container = live[i] ? live[i].querySelector('mjx-container') : null;
    const tex = container ? container.getAttribute('math') : null;
    let offset = tex ? markdown.indexOf(tex, searchFrom) : -1;
    if (offset === -1) offset = searchFrom;
    else searchFrom = offset + tex.length;
    blocks.push({ kind: 'formula', bytes: utf8Length(formula.outerHTML), characters: 0, ...positionAt(starts, offset) });
  };
  await runStepsPaused(eachInSlices(copy.querySelectorAll('.block-equation, .inline-equation'), measureFormula), pause);
  await pause();
  blocks.push(...diagramBlocksOf(copy, markdown, starts));
  // Diagram fences give no code block.
  const fences = findFencedCodeBlocks(markdown).filter((offset) => !isDiagramFence(markdown, offset));
  const measureCodeBlock = (pre, i) => blocks.push({
    kind: 'code',
    bytes: utf8Length(pre.outerHTML),
    characters: characterCount(pre.textContent),
    ...positionAt(starts, i < fences.length ? fences[i] : 0),
  });
  await runStepsPaused(eachInSlices(copy.querySelectorAll('pre'), measureCodeBlock), pause);
  return blocks;
}
