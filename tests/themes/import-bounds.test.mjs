// Imported style sheets that once froze the window: refused at once with a text the
// writer can read, never with the engine's own error text; and the worker that runs
// imports, given up on after its time limit.
import test from 'node:test';
import assert from 'node:assert/strict';
import '../support/page-modules.mjs';
import { exceedsNestingDepth } from '../../web/core/theme-limits.js';
import { importCss, importFailure } from '../../web/csstree/handler.js';
import { createSheetImporter } from '../../web/theme-import/import-runner.js';

test('the sheets that froze the importer are refused with a plain reason', async () => {
  const cases = [
    ['a string of 500,000 hyphens', `p{content:"${'-'.repeat(500000)}"}`, /^Error: 样式表中有超过 20000 个字符的一行/],
    ['120,000 nested calls in a fallback', `p{color:var(--a,${'x('.repeat(120000)}${')'.repeat(120000)})}`,
      /^Error: 样式表嵌套过深（超过 64 层），无法导入$/],
    ['brackets nested past the limit', `p{a:${'['.repeat(65)}${']'.repeat(65)}}`, /^Error: 样式表嵌套过深/],
  ];
  for (const [name, css, reason] of cases) {
    await assert.rejects(importCss(css), (error) => reason.test(String(error)), name);
  }
  // Up to the limit is fine; rules nested past it are dropped, and the result says so.
  assert.match(await importCss(`p{a:${'['.repeat(60)}${']'.repeat(60)}}`), /^#tavrin p \{/);
  assert.match(await importCss(`${'p{'.repeat(1000)}color:red${'}'.repeat(1000)}`),
    /^\/\* 样式嵌套过深，超出 64 层的规则已忽略。 \*\/\n/);
});

test('nesting is counted outside strings, comments and plain url addresses', () => {
  const deep = (open, close, n) => open.repeat(n) + close.repeat(n);
  const cases = [
    ['64 levels: a rule and 63 parentheses', `p{a:${deep('(', ')', 63)}}`, 64, false],
    ['65 levels: a rule and 64 parentheses', `p{a:${deep('(', ')', 64)}}`, 64, true],
    ['65 levels of mixed brackets', `${'p{'.repeat(30)}${deep('(', ')', 35)}${'}'.repeat(30)}`, 64, true],
    ['brackets one after another are not nested', `${deep('p{', '}', 30)}${deep('(', ')', 35)}`, 64, false],
    ['parentheses inside a string', `p{content:"${'('.repeat(100)}"}`, 64, false],
    ['parentheses inside a comment', `/*${'('.repeat(100)}*/p{}`, 64, false],
    ['an escaped quote does not end the string', `p{content:"\\"${'('.repeat(100)}"}`, 64, false],
    ['a string left open ends at the line end', `p{content:"x\n${'('.repeat(100)}}`, 64, true],
    ['a plain url address', `p{background:url(a${'('.repeat(100)}.png)}`, 64, false],
    ['a quoted url address holds no brackets', `p{background:url("${'('.repeat(100)}")}`, 64, false],
    ['closers without openers do not count', `${')'.repeat(100)}${deep('(', ')', 3)}`, 3, false],
  ];
  for (const [name, css, limit, expected] of cases) {
    assert.equal(exceedsNestingDepth(css, limit), expected, name);
  }
  assert.equal(exceedsNestingDepth(`p{a:${deep('(', ')', 10)}}`, 5, '('), true);
  assert.equal(exceedsNestingDepth(deep('{', '}', 10), 5, '(['), false);
});

test('a failure shows the formatter\'s report and the refusals, never an engine error', async () => {
  const syntax = await importCss('p{color:"unclosed}').catch((error) => error);
  const shownSyntax = importFailure(syntax);
  assert.deepEqual([shownSyntax.name, shownSyntax.message], ['SyntaxError', syntax.message]);
  assert.match(syntax.message, /^CssSyntaxError: Unclosed string/);
  const refused = await importCss(`p{a:${'('.repeat(100)}}`).catch((error) => error);
  assert.match(importFailure(refused).message, /嵌套过深/);
  const quiet = { error: console.error };
  console.error = () => {};
  try {
    for (const error of [new RangeError('Maximum call stack size exceeded.'), new TypeError('x is undefined'), 'boom']) {
      const shown = importFailure(error);
      assert.equal(shown.name, 'Error');
      assert.match(shown.message, /^样式表过于复杂/);
      assert.doesNotMatch(shown.message, /Maximum|undefined|boom/);
    }
  } finally {
    console.error = quiet.error;
  }
});

// A worker that answers as `answer` says: with a text, an error, nothing, or a fault.
function fakeWorkers(answer) {
  const made = [];
  const createWorker = (url) => {
    const worker = {
      url,
      terminated: false,
      postMessage(message) {
        const reply = answer(message);
        if (reply === 'fault') setImmediate(() => worker.onerror({ message: 'script failed', preventDefault() {} }));
        else if (reply) setImmediate(() => worker.onmessage({ data: { id: message.id, ...reply } }));
      },
      terminate() {
        worker.terminated = true;
      },
    };
    made.push(worker);
    return worker;
  };
  return { made, createWorker };
}

test('each import runs in a worker of its own, ended when it is done or out of time', async () => {
  const quiet = { error: console.error };
  console.error = () => {};
  try {
    const cases = [
      ['a converted sheet', () => ({ text: 'p {}\n' }), (result) => assert.equal(result, 'p {}\n')],
      ['a refusal keeps its name and text', () => ({ error: { name: 'SyntaxError', message: 'CssSyntaxError: Unclosed' } }),
        (result) => assert.equal(String(result), 'SyntaxError: CssSyntaxError: Unclosed')],
      ['no answer in time', () => null, (result) => assert.equal(String(result), 'Error: 样式表过于复杂，10 秒内未能转换完，没有导入。')],
      ['a worker that cannot load', () => 'fault', (result) => assert.equal(String(result), 'Error: 样式表转换未能启动，没有导入。')],
    ];
    for (const [name, answer, check] of cases) {
      const { made, createWorker } = fakeWorkers(answer);
      const importer = createSheetImporter({ workerUrl: 'theme-import/import-worker.js', timeLimit: 50, createWorker });
      const result = await importer.convert('p{}').catch((error) => error);
      check(result);
      assert.equal(made.length, 1, name);
      assert.equal(made[0].url, 'theme-import/import-worker.js', name);
      assert.equal(made[0].terminated, true, name);
    }
  } finally {
    console.error = quiet.error;
  }
});
