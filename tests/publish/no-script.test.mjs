import test from 'node:test';
import assert from 'node:assert/strict';
import { holdsScriptAddress, isScriptAddress } from '../../web/publish/no-script.js';

const addresses = [
  // [value, as an image's source?, runs script?]
  ['javascript:alert(1)', false, true],
  ['  JaVaScRiPt:alert(1)', false, true],
  ['java\tscript:alert(1)', false, true],
  ['java\nscript:alert(1)', true, true],
  ['\u0001javascript:alert(1)', false, true],
  ['vbscript:msgbox(1)', false, true],
  ['livescript:x', false, true],
  ['data:text/html,<script>alert(1)</script>', false, true],
  ['data:image/svg+xml,<svg onload=alert(1)>', false, true],
  ['data:image/svg+xml,%3Csvg%3E', true, false],
  ['data:image/png;base64,iVBORw0KGgo=', true, false],
  ['https://example.com/javascript:x', false, false],
  ['#section', false, false],
  ['pic.png', false, false],
  ['mailto:someone@example.com', false, false],
  ['M10 20L30 40', false, false],
];
for (const [value, imageSource, script] of addresses) {
  test(`${JSON.stringify(value)}${imageSource ? ' as an image source' : ''} ${script ? 'runs' : 'runs no'} script`, () => {
    assert.equal(isScriptAddress(value, { imageSource }), script);
  });
}

const styles = [
  ['color: red', false],
  ['background: url("data:image/svg+xml;utf8,<svg></svg>")', false],
  ['background: url(javascript:alert(1))', true],
  ['background: url("java\\script:alert(1)")', true],
  ['width: expression(alert(1))', true],
  ['font-family: "A: B"', false],
];
for (const [value, script] of styles) {
  test(`style ${JSON.stringify(value)} ${script ? 'holds' : 'holds no'} script address`, () => {
    assert.equal(holdsScriptAddress(value), script);
  });
}
