// Generated articles for the publishing benchmark: every kind of block that the
// converters treat specially, repeated until the text reaches the wanted length.

const sections = [
  (i) => `## 第 ${i} 节 Section heading\n\nA paragraph with **bold**, *emphasis*, \`inline code\`, a [link](https://example.com/${i}) and an inline formula $a_${i} + b^2$. 这是一段中文文字，用来检验混排。\n`,
  (i) => `> A quote with a thought number ${i}.\n> It spans two lines and has *emphasis*.\n`,
  (i) => '```javascript\n' + `function step${i}(value) {\n    // add ${i} to the value\n    const next = value + ${i};\n    return next < 100 ? next : "done";\n}\n` + '```\n',
  (i) => `- item ${i}\n- item with nested list\n    - nested a\n    - nested b\n        - deep ${i}\n- last item\n`,
  (i) => `| Name | Qty | Note |\n| --- | --- | --- |\n| apple | ${i} | fresh |\n| pear | 2 | ripe |\n| plum | 7 | sour |\n`,
  (i) => `### Sub heading ${i}\n\n1. first\n2. second\n3. third\n\n#### Level four ${i}\n\nPlain closing paragraph of the section, long enough to look like prose in an article.\n`,
  () => '```\nplain block without language\n  indented line\n```\n',
  (i) => `$$\n\\sum_{k=1}^{${i}} k^2 = \\frac{n(n+1)(2n+1)}{6}\n$$\n`,
];

export function generateArticle(targetLength) {
  const parts = ['# Benchmark article\n'];
  let length = parts[0].length;
  for (let i = 0; length < targetLength; i++) {
    const part = sections[i % sections.length](i) + '\n';
    parts.push(part);
    length += part.length;
  }
  return parts.join('');
}
