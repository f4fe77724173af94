// Bridge calls from the main page that a test expects to succeed or to be refused.
import assert from 'node:assert/strict';
import { bridgeCall } from './program.mjs';

// Round-trips one operation and insists that it succeeded.
export async function call(driver, operation, ...args) {
    const result = await bridgeCall(driver, operation, ...args);
    assert.ok(result.ok, `${operation} failed: ${JSON.stringify(result)}`);
    return result.value;
}

// Round-trips one operation and gives the text it was refused with.
export async function refusal(driver, operation, ...args) {
    const result = await bridgeCall(driver, operation, ...args);
    assert.equal(result.ok, false, `${operation} should have been refused: ${JSON.stringify(result).slice(0, 300)}`);
    assert.equal(typeof result.error, 'string', 'a refusal is a plain text');
    assert.notEqual(result.error, '');
    return result.error;
}
