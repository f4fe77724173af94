// Generated Markdown articles for the checks and the benchmarks. generateArticle mixes
// headings, paragraphs with inline markup and formulas, display formulas, code blocks,
// tables, links (inline and by reference), lists, quotes, raw HTML and images at random;
// generatePublishArticle repeats every kind of block the publishing converters treat
// specially, in a fixed order.

// A small deterministic random source, so failures can be replayed.
export function randomSource(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 0x100000000;
  };
  return {
    next,
    int: (n) => Math.floor(next() * n),
    pick: (list) => list[Math.floor(next() * list.length)],
  };
}

const words = ['渲染', 'article', 'theme', '公众号', 'preview', 'Markdown', 'formula', 'code', '段落', 'list',
  'quick', 'brown', 'fox', 'lazy', 'dog', '测试', 'editor', 'layout', 'image', 'table'];

function sentence(random, length = 8 + random.int(14)) {
  const parts = [];
  for (let i = 0; i < length; i += 1) {
    const word = random.pick(words);
    const roll = random.next();
    if (roll < 0.05) parts.push(`**${word}**`);
    else if (roll < 0.09) parts.push(`*${word}*`);
    else if (roll < 0.12) parts.push(`\`${word}()\``);
    else if (roll < 0.14) parts.push(`[${word}](https://example.com/${word})`);
    else if (roll < 0.16) parts.push(`[${word}][ref${random.int(4)}]`);
    else if (roll < 0.18) parts.push(`$x_{${i}}^2 + \\alpha$`);
    else if (roll < 0.19) parts.push(`https://example.org/${i}`);
    else parts.push(word);
  }
  return parts.join(' ') + '.';
}

const blockMakers = [
  (r) => `${'#'.repeat(1 + r.int(4))} ${sentence(r, 3)}`,
  (r) => sentence(r),
  (r) => `${sentence(r)}\n${sentence(r)}`,
  (r) => `$$\n\\int_0^{${r.int(9)}} f(x)\\,dx = \\frac{a}{b}\n$$`,
  (r) => `\`\`\`${r.pick(['js', 'python', 'cpp', 'foo', '', 'bash'])}\nfunction f${r.int(99)}(a) {\n  return a * ${r.int(9)}; // $not math$\n}\n\`\`\``,
  (r) => `| a | b | c |\n|---|:-:|--:|\n| ${r.pick(words)} | $y$ | ${r.int(99)} |\n| 2 | **x** | [l](http://e.com) |`,
  (r) => `- ${sentence(r, 4)}\n- ${sentence(r, 4)}\n  - nested ${r.pick(words)}\n- [ ] task`,
  (r) => `1. ${sentence(r, 4)}\n2. ${sentence(r, 4)}`,
  (r) => `- loose ${r.pick(words)}\n\n- second item\n\n  continued paragraph`,
  (r) => `> ${sentence(r)}\n> ${sentence(r, 4)}`,
  (r) => `![${r.pick(words)}](https://mmbiz.qpic.cn/${r.int(9)}.png)`,
  (r) => `![a](img${r.int(9)}.png){width=${r.int(300)} height=auto}`,
  (r) => `[ref${r.int(4)}]: https://example.net/${r.int(99)} "Title ${r.int(9)}"`,
  (r) => `<div class="note">${r.pick(words)}</div>`,
  (r) => '---',
  (r) => `    indented code ${r.int(9)}`,
  (r) => `Setext ${r.pick(words)}\n---`,
];

export function generateArticle(targetLength, seed = 1) {
  const random = randomSource(seed);
  const blocks = ['---\ntitle: 测试文章\ndescription: 生成的文章\n---'];
  let length = blocks[0].length;
  while (length < targetLength) {
    const block = random.pick(blockMakers)(random);
    blocks.push(block);
    length += block.length + 2;
  }
  return blocks.join('\n\n') + '\n';
}

// Snippets whose insertion changes block structure, for edit sequences.
export const structuralSnippets = [
  '\n', '\n\n', '```', '```\n', '$$', '- ', '1. ', '> ', '# ', '    ', '\t', '|', '\n---\n', '===',
  '[ref1]: http://x.com\n', '<pre>', '</pre>', '<a href="x">', '</a>', '<code>', '*', '**', '`', '![a](b.png){w=1}',
  '\\', '<!--', '-->', '  ', '\n\n    code\n', '\n- item\n', 'text', '\r\n', '[x]', '\n> quote\n',
];

// Applies one random edit (insert a snippet, delete a range, type a character).
export function editArticle(text, random) {
  const at = random.int(text.length + 1);
  const roll = random.next();
  if (roll < 0.45) return text.slice(0, at) + random.pick(structuralSnippets) + text.slice(at);
  if (roll < 0.75) return text.slice(0, at) + text.slice(at + 1 + random.int(12));
  return text.slice(0, at) + random.pick(['a', ' ', '中', '$', '_', '#']) + text.slice(at);
}

const publishSections = [
  (i) => `## 第 ${i} 节 Section heading\n\nA paragraph with **bold**, *emphasis*, \`inline code\`, a [link](https://example.com/${i}) and an inline formula $a_${i} + b^2$. 这是一段中文文字，用来检验混排。\n`,
  (i) => `> A quote with a thought number ${i}.\n> It spans two lines and has *emphasis*.\n`,
  (i) => '```javascript\n' + `function step${i}(value) {\n    // add ${i} to the value\n    const next = value + ${i};\n    return next < 100 ? next : "done";\n}\n` + '```\n',
  (i) => `- item ${i}\n- item with nested list\n    - nested a\n    - nested b\n        - deep ${i}\n- last item\n`,
  (i) => `| Name | Qty | Note |\n| --- | --- | --- |\n| apple | ${i} | fresh |\n| pear | 2 | ripe |\n| plum | 7 | sour |\n`,
  (i) => `### Sub heading ${i}\n\n1. first\n2. second\n3. third\n\n#### Level four ${i}\n\nPlain closing paragraph of the section, long enough to look like prose in an article.\n`,
  () => '```\nplain block without language\n  indented line\n```\n',
  (i) => `$$\n\\sum_{k=1}^{${i}} k^2 = \\frac{n(n+1)(2n+1)}{6}\n$$\n`,
];

export function generatePublishArticle(targetLength) {
  const parts = ['# Benchmark article\n'];
  let length = parts[0].length;
  for (let i = 0; length < targetLength; i++) {
    const part = publishSections[i % publishSections.length](i) + '\n';
    parts.push(part);
    length += part.length;
  }
  return parts.join('');
}
