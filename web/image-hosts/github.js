// GitHub's contents API: each picture a file of the repository, committed by a PUT.
// The token is read from the credential store for each request and goes nowhere else.

import { HOST_SECRET_NAMES } from './choice.js';
import { bytesToBase64 } from '../core/base64.js';
import { expandPathTemplate, shortMessage } from './picture.js';

export function repositoryParts(repository) {
  const match = /^\s*([A-Za-z0-9_.-]+)\/([A-Za-z0-9_.-]+)\s*$/.exec(String(repository || ''));
  if (!match) throw new Error('仓库应写作 owner/name');
  return { owner: match[1], name: match[2] };
}

export function contentsAddress(settings, path) {
  const { owner, name } = repositoryParts(settings.repository);
  const base = String(settings.apiBase || 'https://api.github.com').trim().replace(/\/+$/, '');
  return `${base}/repos/${owner}/${name}/contents/${path}`;
}

export function githubPublicAddress(settings, path) {
  const { owner, name } = repositoryParts(settings.repository);
  const branch = encodeURIComponent(settings.branch || 'main');
  if (settings.access === 'jsdelivr') return `https://cdn.jsdelivr.net/gh/${owner}/${name}@${branch}/${path}`;
  if (settings.access === 'custom' && String(settings.customBase || '').trim()) {
    return `${settings.customBase.trim().replace(/\/+$/, '')}/${path}`;
  }
  return `https://raw.githubusercontent.com/${owner}/${name}/${branch}/${path}`;
}

// Git's name for a file's content: SHA-1 of "blob <length>\0" and the bytes.
export async function gitBlobSha(bytes) {
  const head = new TextEncoder().encode(`blob ${bytes.length}\0`);
  const whole = new Uint8Array(head.length + bytes.length);
  whole.set(head);
  whole.set(bytes, head.length);
  const digest = await crypto.subtle.digest('SHA-1', whole);
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

function answerMessage(response) {
  let message = '';
  try {
    const value = typeof response.data === 'string' ? JSON.parse(response.data) : response.data;
    if (value && typeof value.message === 'string') message = value.message;
  } catch {
    message = '';
  }
  return shortMessage(message ? `${message} (HTTP ${response.status})` : `HTTP ${response.status}`);
}

async function tokenOf(bridge) {
  const token = await bridge.readSecret(HOST_SECRET_NAMES.githubToken);
  if (!token) throw new Error('未填写 GitHub Token');
  return token;
}

function request(bridge, token, method, address, body) {
  return bridge.httpFetch(address, {
    method,
    headers: {
      Authorization: `Bearer ${token}`,
      Accept: 'application/vnd.github+json',
      ...(body ? { 'Content-Type': 'application/json' } : {}),
    },
    ...(body ? { body: { text: JSON.stringify(body) } } : {}),
    responseType: 'text',
  });
}

export const githubHost = Object.freeze({
  kind: 'github',
  label: '上传到 GitHub',
  account: (choice) => `${choice.github.apiBase}|${choice.github.repository}|${choice.github.branch}`,
  isSetUp: (choice) => Boolean(choice.github.repository),
  async upload(picture, choice, { bridge }) {
    const settings = choice.github;
    const path = expandPathTemplate(settings.pathTemplate, picture);
    const address = contentsAddress(settings, path);
    const token = await tokenOf(bridge);
    const put = await request(bridge, token, 'PUT', address, {
      message: `Add ${path}`,
      content: bytesToBase64(picture.bytes),
      branch: settings.branch || 'main',
    });
    if (!put.ok) {
      // A file already there with these very bytes is the picture, uploaded before.
      const existing = put.status === 422
        ? await request(bridge, token, 'GET', `${address}?ref=${encodeURIComponent(settings.branch || 'main')}`) : null;
      let sha = null;
      try {
        sha = existing && existing.ok ? JSON.parse(existing.data).sha : null;
      } catch {
        sha = null;
      }
      if (!sha || sha !== await gitBlobSha(picture.bytes)) throw new Error(answerMessage(put));
    }
    return githubPublicAddress(settings, path);
  },
  async testConnection(choice, { bridge }) {
    const { owner, name } = repositoryParts(choice.github.repository);
    const base = String(choice.github.apiBase || 'https://api.github.com').replace(/\/+$/, '');
    const response = await request(bridge, await tokenOf(bridge), 'GET', `${base}/repos/${owner}/${name}`);
    if (!response.ok) throw new Error(answerMessage(response));
  },
});
