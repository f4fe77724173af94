#!/usr/bin/env node
// httpFetch of large answers in the real program, from a loopback server:
//   call      from the page's call to the page holding the answer (a Uint8Array of
//             the bytes for binary, the text for text);
//   stall     the longest gap between two ticks of a 10 ms timer in the page
//             meanwhile (how long the page could not answer the writer);
//   host      the slowest answer to a small bridge call made every 20 ms meanwhile
//             (how long the host's UI thread was kept busy by the answer).
//
//   tests/e2e/run.sh bench/http-fetch.mjs
//   SIZES_MB=5,20,60 ROUNDS=5 ...
import { launch, startLoopbackServer, waitFor } from '../tests/support/program.mjs';
import { median } from '../tests/support/measures.mjs';

const sizes = (process.env.SIZES_MB || '1,5,20').split(',').map(Number);
const rounds = Number(process.env.ROUNDS || 3);

const bodies = new Map();
function body(megabytes) {
  if (!bodies.has(megabytes)) {
    const bytes = Buffer.alloc(megabytes << 20);
    for (let i = 0; i < bytes.length; i += 1) bytes[i] = (i * 31 + 7) & 0xff;
    bodies.set(megabytes, bytes);
  }
  return bodies.get(megabytes);
}

const server = await startLoopbackServer((request, response) => {
  const megabytes = Number(new URL(request.url, 'http://x').searchParams.get('mb'));
  response.setHeader('Content-Type', 'application/octet-stream');
  response.end(body(megabytes));
});
const app = await launch();
try {
  const driver = app.driver;
  await waitFor(() => driver.executeScript('return document.readyState === "complete" && !!window.tavrin'),
    20000, 'the main page');
  for (const type of ['binary', 'text']) {
    for (const megabytes of sizes) {
      const runs = [];
      for (let round = 0; round < rounds; round += 1) {
        runs.push(await driver.executeAsyncScript(`
          const done = arguments[arguments.length - 1];
          const [url, type] = arguments;
          let last = performance.now();
          let stall = 0;
          const timer = setInterval(() => {
            const now = performance.now();
            stall = Math.max(stall, now - last);
            last = now;
          }, 10);
          // A small bridge call every 20 ms; its slowest answer shows how long the
          // host's UI thread was kept from answering.
          let host = 0;
          const pinger = setInterval(() => {
            const sent = performance.now();
            window.tavrin.appVersion().then(() => { host = Math.max(host, performance.now() - sent); });
          }, 20);
          const start = performance.now();
          window.tavrin.httpFetch(url, { responseType: type }).then((response) => {
            const call = performance.now() - start;
            clearInterval(pinger);
            clearInterval(timer);
            done({ call, stall, host, length: response.data.length });
          }, (error) => done({ error: String(error) }));`,
        `${server.url}/?mb=${megabytes}`, type));
      }
      const failed = runs.find((run) => run.error);
      if (failed) {
        console.log(`${type} ${megabytes} MB: ${failed.error}`);
        continue;
      }
      const medianOf = (key) => median(runs.map((run) => run[key]));
      console.log(`${type.padEnd(6)} ${String(megabytes).padStart(3)} MB: call ${medianOf('call').toFixed(0)} ms, `
        + `page stall ${medianOf('stall').toFixed(0)} ms, host busy ${medianOf('host').toFixed(0)} ms `
        + `(median of ${rounds})`);
    }
  }
} finally {
  await app.quit();
  await server.close();
}
