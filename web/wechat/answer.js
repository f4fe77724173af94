// Reading WeChat's answers: bounded before they are parsed, quoted in error texts with
// the secrets taken out, and their error codes told apart. Pure.

import { isPlainRecord } from '../utils.js';

// Quoted answers are cut to this many characters: a message box is no place for a
// whole error page.
export const quotedAnswerLimit = 500;

// The text of a server's answer as an error message may quote it: secrets replaced,
// and cut short.
export function quoteAnswer(text, secrets) {
  let quoted = String(text);
  for (const secret of secrets) {
    if (typeof secret === 'string' && secret !== '') quoted = quoted.split(secret).join('***');
  }
  return quoted.length > quotedAnswerLimit ? `${quoted.slice(0, quotedAnswerLimit)}…` : quoted;
}

// WeChat's answers to the calls made here are a few hundred bytes (a draft list without
// content a few kilobytes); parsing a larger or deeply nested one would hold the page.
export const answerLimits = Object.freeze({ characters: 1 << 20, depth: 16 });

// The deepest nesting of a JSON text, brackets inside strings not counted. Linear.
export function jsonDepth(text) {
  let depth = 0;
  let deepest = 0;
  let inString = false;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 0x5c) i += 1; // a backslash escapes the next character
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) {
      inString = true;
    } else if (c === 0x7b || c === 0x5b) {
      depth += 1;
      if (depth > deepest) deepest = depth;
    } else if (c === 0x7d || c === 0x5d) {
      depth -= 1;
    }
  }
  return deepest;
}

// An answer read as text: the parsed JSON value and the text to quote (the JSON text of
// a JSON answer, the body as received otherwise). An answer past the bounds is not
// parsed: its value is undefined and its text says why.
export function readAnswer(response) {
  const body = typeof response.data === 'string' ? response.data : JSON.stringify(response.data);
  if (typeof body !== 'string') return { value: undefined, text: String(body) };
  if (body.length > answerLimits.characters) {
    return { value: undefined, text: `回答有 ${body.length} 个字符，超过 ${answerLimits.characters} 个字符的上限，没有读取` };
  }
  if (jsonDepth(body) > answerLimits.depth) {
    return { value: undefined, text: `回答嵌套超过 ${answerLimits.depth} 层，没有读取` };
  }
  try {
    const value = JSON.parse(body);
    return { value, text: JSON.stringify(value) };
  } catch {
    return { value: undefined, text: body };
  }
}

export function hasErrorCode(answer) {
  if (!isPlainRecord(answer) || answer.errcode === undefined || answer.errcode === null) return false;
  return !(Number(answer.errcode) === 0 && String(answer.errcode).trim() !== '');
}

// WeChat's code as a number, or the text it sent when that is no number (then shown as
// it came, never taken for a network failure).
export function errorCodeOf(answer) {
  const code = Number(answer.errcode);
  return Number.isInteger(code) && String(answer.errcode).trim() !== '' ? code : String(answer.errcode).slice(0, 40);
}

// Answers that mean the token no longer holds: another tool sharing the AppID fetched a
// new one (which ends the old one), or it expired early. The stored expiry cannot know.
export const revokedTokenCodes = Object.freeze([40001, 40014, 42001]);

export function isRevokedTokenAnswer(answer) {
  return hasErrorCode(answer) && revokedTokenCodes.includes(Number(answer.errcode));
}
