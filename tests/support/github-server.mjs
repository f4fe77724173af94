// A loopback stand-in for GitHub's contents API: checks the token, decodes the Base64
// body and, like GitHub, refuses to replace an existing path without its `sha`.
import crypto from 'node:crypto';
import { startLoopbackServer } from './program.mjs';

export const githubToken = 'ghp_testtoken0123456789';
export const githubRepository = 'writer/pictures';

export function gitBlobSha(bytes) {
  return crypto.createHash('sha1').update(Buffer.concat([Buffer.from(`blob ${bytes.length}\0`), bytes])).digest('hex');
}

export async function startGithub() {
  const files = new Map();
  const requests = [];
  const server = await startLoopbackServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => {
      const url = new URL(request.url, 'http://x');
      requests.push({ method: request.method, path: url.pathname, authorization: request.headers.authorization });
      const answer = (status, value) => {
        response.writeHead(status, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify(value));
      };
      if (request.headers.authorization !== `Bearer ${githubToken}`) return answer(401, { message: 'Bad credentials' });
      if (request.method === 'GET' && url.pathname === `/repos/${githubRepository}`) return answer(200, { full_name: githubRepository });
      const prefix = `/repos/${githubRepository}/contents/`;
      if (!url.pathname.startsWith(prefix)) return answer(404, { message: 'Not Found' });
      const path = url.pathname.slice(prefix.length);
      if (request.method === 'GET') {
        const file = files.get(path);
        return file ? answer(200, { path, sha: gitBlobSha(file) }) : answer(404, { message: 'Not Found' });
      }
      if (request.method !== 'PUT') return answer(405, { message: 'Method Not Allowed' });
      let body;
      try {
        body = JSON.parse(Buffer.concat(chunks).toString('utf8'));
      } catch {
        return answer(400, { message: 'Problems parsing JSON' });
      }
      if (typeof body.content !== 'string' || !/^[A-Za-z0-9+/]*={0,2}$/.test(body.content)) {
        return answer(422, { message: 'content is not valid Base64' });
      }
      if (files.has(path) && body.sha !== gitBlobSha(files.get(path))) {
        return answer(422, { message: 'Invalid request.\n\n"sha" wasn\'t supplied.' });
      }
      const bytes = Buffer.from(body.content, 'base64');
      const created = !files.has(path);
      files.set(path, bytes);
      return answer(created ? 201 : 200, { content: { path, sha: gitBlobSha(bytes) } });
    });
  });
  return { ...server, files, requests, puts: () => requests.filter((r) => r.method === 'PUT') };
}
