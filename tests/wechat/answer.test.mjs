// WeChat's answers: bounded before they are parsed, their error codes told apart, a code
// that is no number reported as WeChat's refusal, not as a failure of the network.
import test from 'node:test';
import assert from 'node:assert/strict';
import { answerLimits, errorCodeOf, hasErrorCode, jsonDepth, readAnswer } from '../../web/wechat/answer.js';
import { WechatApiError, failureText } from '../../web/wechat/errors.js';

test('the depth of a JSON text counts brackets outside strings only', () => {
  for (const [text, depth] of [['1', 0], ['{}', 1], ['{"a":[1,{"b":2}]}', 3], ['{"a":"[[[{{{"}', 1], ['["\\"[["]', 1]]) {
    assert.equal(jsonDepth(text), depth, text);
  }
});

test('answers too deep or too large are not parsed, and say why', () => {
  const deep = `${'['.repeat(200000)}${']'.repeat(200000)}`;
  const started = performance.now();
  const read = readAnswer({ data: deep });
  assert.ok(performance.now() - started < 1000);
  assert.equal(read.value, undefined);
  assert.match(read.text, /嵌套超过 16 层/);
  const large = readAnswer({ data: JSON.stringify({ errmsg: 'x'.repeat(answerLimits.characters) }) });
  assert.equal(large.value, undefined);
  assert.match(large.text, /超过 1048576 个字符的上限/);
  assert.deepEqual(readAnswer({ data: '{"errcode":0,"a":[[1]]}' }).value, { errcode: 0, a: [[1]] });
});

test('error codes: numbers and texts that are no number', () => {
  for (const [answer, has, code] of [
    [{ errcode: 0 }, false, 0], [{ errcode: '0' }, false, 0], [{ errcode: 40001 }, true, 40001],
    [{ errcode: '45009' }, true, 45009], [{ errcode: 'abc' }, true, 'abc'], [{ errcode: '' }, true, ''], [{ url: 'x' }, false, null],
  ]) {
    assert.equal(hasErrorCode(answer), has, JSON.stringify(answer));
    if (has) assert.equal(errorCodeOf(answer), code, JSON.stringify(answer));
  }
});

test('a code that is no number is reported as WeChat refusing the request', () => {
  const text = failureText(new WechatApiError('/cgi-bin/draft/add', 'abc', 'strange'));
  assert.equal(text, '发布失败：公众号拒绝了这次请求。（错误码：abc，strange）');
  assert.equal(failureText(new WechatApiError('/cgi-bin/draft/add', 'constructor', '')), '发布失败：公众号拒绝了这次请求。（错误码：constructor）');
});
