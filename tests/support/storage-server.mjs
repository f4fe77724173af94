// S3-compatible storage for the tests: a real s3rver on the loopback interface, behind a
// small proxy that checks every request's AWS Signature Version 4 with the npm package
// aws4 (s3rver itself does not check V4 signatures) and answers 403
// SignatureDoesNotMatch, as S3 does, on a mismatch. Requests that reach the proxy are
// recorded: method, path, headers.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import aws4 from 'aws4';
import S3rver from 's3rver';
import { startLoopbackServer } from './program.mjs';

// s3rver's own account.
export const storageAccessKeyId = 'S3RVER';
export const storageSecret = 'S3RVER';
export const storageBucket = 'pictures';
export const storageRegion = 'us-east-1';

function errorXml(code, message) {
  return `<?xml version="1.0" encoding="UTF-8"?>\n<Error><Code>${code}</Code><Message>${message}</Message></Error>`;
}

// The signature aws4 computes for the request as received, or null when the request
// carries no V4 authorization.
export function expectedSignature(request) {
  const authorization = String(request.headers.authorization || '');
  const match = /^AWS4-HMAC-SHA256 Credential=([^/]+)\/(\d{8})\/([^/]+)\/([^/]+)\/aws4_request, ?SignedHeaders=([^,]+), ?Signature=([0-9a-f]+)$/
    .exec(authorization);
  if (!match) return null;
  const [, , , region, service, signedHeaders, signature] = match;
  const headers = {};
  for (const name of signedHeaders.split(';')) headers[name] = request.headers[name];
  // The body is not handed to aws4, which would add a content-length of its own to the
  // signed headers: the payload is signed through x-amz-content-sha256, checked apart.
  const signed = aws4.sign({
    host: request.headers.host, method: request.method, path: request.url, headers, service, region,
  }, { accessKeyId: storageAccessKeyId, secretAccessKey: storageSecret });
  const expected = /Signature=([0-9a-f]+)/.exec(signed.headers.Authorization)[1];
  return { expected, given: signature };
}

export async function startStorage() {
  const directory = fs.mkdtempSync(path.join(os.tmpdir(), 'tavrin-s3-'));
  const s3 = new S3rver({
    address: '127.0.0.1', port: 0, silent: true, directory, configureBuckets: [{ name: storageBucket }],
  });
  const { port } = await s3.run();
  const backend = `http://127.0.0.1:${port}`;
  const requests = [];
  const proxy = await startLoopbackServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      const body = Buffer.concat(chunks);
      requests.push({ method: request.method, path: request.url, headers: { ...request.headers }, bytes: body });
      const payload = crypto.createHash('sha256').update(body).digest('hex');
      if (request.headers['x-amz-content-sha256'] !== payload) {
        response.writeHead(400, { 'Content-Type': 'application/xml' });
        response.end(errorXml('XAmzContentSHA256Mismatch', 'The provided \'x-amz-content-sha256\' header does not match what was computed.'));
        return;
      }
      const check = expectedSignature(request);
      if (!check || check.expected !== check.given) {
        response.writeHead(403, { 'Content-Type': 'application/xml' });
        response.end(errorXml('SignatureDoesNotMatch',
          'The request signature we calculated does not match the signature you provided. Check your key and signing method.'));
        return;
      }
      const forward = http.request(`${backend}${request.url}`, {
        method: request.method, headers: { ...request.headers, host: `127.0.0.1:${port}` },
      }, (answer) => {
        response.writeHead(answer.statusCode, answer.headers);
        answer.pipe(response);
      });
      forward.on('error', (error) => {
        response.writeHead(502);
        response.end(String(error));
      });
      forward.end(body);
    });
  });
  return {
    url: proxy.url,
    requests,
    reset: () => { requests.length = 0; },
    puts: () => requests.filter((r) => r.method === 'PUT'),
    // The stored object straight from s3rver: { status, type, cacheControl, bytes }.
    async object(key) {
      const answer = await fetch(`${backend}/${storageBucket}/${key}`);
      return {
        status: answer.status,
        type: answer.headers.get('content-type'),
        cacheControl: answer.headers.get('cache-control'),
        bytes: Buffer.from(await answer.arrayBuffer()),
      };
    },
    async close() {
      await proxy.close();
      await s3.close();
      fs.rmSync(directory, { recursive: true, force: true });
    },
  };
}
