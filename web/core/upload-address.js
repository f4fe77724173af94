// The address an image host answers with goes into the writer's Markdown, so it is
// checked like any other input from outside: only an http or https address of a host is
// taken, and it is written so that Markdown reads it as one image address and nothing
// more. Pure, so node can test it against a table of attacks.

// Longer answers are no image address; WeChat's are about two hundred characters.
export const uploadAddressLimit = 2048;

// White space (Unicode's too), control characters and the three characters that would
// end an HTML attribute or tag. Such an address is refused rather than repaired: the
// answer is not an address WeChat gives.
export const refusedInAddress = /[\s\u0000-\u001f\u007f-\u009f<>"\u2028\u2029\ufeff]/u;

// Characters written as they are: letters, digits and the URL delimiters that mean
// nothing to Markdown inside an image address. Everything else is percent-encoded:
// parentheses, which end or nest the address; backslashes, which escape; backticks,
// which open code; braces, which open the image's attributes; dollars, which open
// formulas; brackets, which open links; pipes, which split table cells; non-ASCII.
// Brackets stay in the host, where they enclose an IPv6 address.
export const keptInAddress = /[A-Za-z0-9\-._~:/?#@!&'*+,;=%]/;

export function encodeAddressCharacter(character, inHost) {
  if (keptInAddress.test(character) || (inHost && (character === '[' || character === ']'))) return character;
  return Array.from(new TextEncoder().encode(character),
    (byte) => `%${byte.toString(16).toUpperCase().padStart(2, '0')}`).join('');
}

// The image host's answer as an address to write into Markdown, or an error that says
// why it was refused. `http://` becomes `https://`: WeChat serves its images on both.
export function markdownImageAddress(answer) {
  const refuse = (why) => {
    const shown = typeof answer === 'string' ? JSON.stringify(answer.length > 200 ? `${answer.slice(0, 200)}…` : answer)
      : typeof answer;
    return new Error(`上传失败，图床返回的图片地址${why}：${shown}`);
  };
  if (typeof answer !== 'string' || answer === '') throw refuse('不是文本');
  if (answer.length > uploadAddressLimit) throw refuse(`超过 ${uploadAddressLimit} 个字符`);
  if (refusedInAddress.test(answer)) throw refuse('含有空白、控制字符或 < > "');
  const scheme = /^(https?):\/\//i.exec(answer);
  if (!scheme) throw refuse('不是 http 或 https 地址');
  let parsed;
  try {
    parsed = new URL(answer);
  } catch {
    throw refuse('无法解析');
  }
  if (parsed.hostname === '') throw refuse('没有主机名');
  const rest = answer.slice(scheme[0].length);
  const hostEnd = /[/?#]|$/.exec(rest).index;
  const encode = (text, inHost) => Array.from(text, (character) => encodeAddressCharacter(character, inHost)).join('');
  return `https://${encode(rest.slice(0, hostEnd), true)}${encode(rest.slice(hostEnd), false)}`;
}
