// The counts under the editor: characters (every one but white space), words (a CJK
// character is a word of its own; other words are runs of letters, digits and the
// marks inside them) and the reading time, at 400 CJK characters and 200 other words a
// minute, rounded up.

const CJK = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}\p{Script=Hangul}]/gu;
const WORD = /[\p{L}\p{N}]+(?:['’\-.][\p{L}\p{N}]+)*/gu;

export function textCounts(text) {
  const characters = (text.match(/\S/gu) || []).length;
  const cjk = (text.match(CJK) || []).length;
  const others = (text.replace(CJK, ' ').match(WORD) || []).length;
  const words = cjk + others;
  const minutes = words === 0 ? 0 : Math.ceil(cjk / 400 + others / 200);
  return { characters, words, minutes };
}

export function countsLine({ characters, words, minutes }) {
  return `${characters} 字符 · ${words} 词 · 约 ${minutes} 分钟`;
}
