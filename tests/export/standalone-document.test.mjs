import test from 'node:test';
import assert from 'node:assert/strict';
import '../support/page-modules.mjs';
import { escapeText, standaloneDocument } from '../../web/export/standalone-document.js';

test('the standalone document is UTF-8, titled, script-free and holds the article as given', () => {
  const page = standaloneDocument({ body: '<section id="tavrin"><p>正文</p></section>', title: 'A <b> & "c"' });
  assert.match(page, /^<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">/);
  assert.ok(page.includes('<title>A &lt;b&gt; &amp; &quot;c&quot;</title>'));
  assert.ok(page.includes('<section id="tavrin"><p>正文</p></section>'));
  assert.doesNotMatch(page, /<script/i);
});

test('escapeText leaves other text alone', () => {
  assert.equal(escapeText('标题 1+1'), '标题 1+1');
});
