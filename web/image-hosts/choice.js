// Where a pasted or dropped picture goes, and each host's settings: one record in local
// storage under `imageHostChoice`. Secrets (the S3 secret key, the GitHub token) are not
// in it: they live in the credential store under the names below, and only the host
// reads the S3 one, at the moment it signs a request.

import { STORED_KEYS } from '../core/stored-keys.js';

export const HOST_SECRET_NAMES = Object.freeze({
  s3SecretAccessKey: 's3.secretAccessKey',
  githubToken: 'github.token',
});

export const defaultPathTemplate = 'images/{yyyy}/{mm}/{hash}.{ext}';

export const defaultImageHostChoice = Object.freeze({
  kind: 'local',
  localFolder: 'assets',
  s3: Object.freeze({
    provider: 'aws', endpoint: '', region: 'us-east-1', bucket: '', accessKeyId: '',
    pathTemplate: defaultPathTemplate, publicBase: '', pathStyle: false,
  }),
  github: Object.freeze({
    repository: '', branch: 'main', pathTemplate: defaultPathTemplate, access: 'raw', customBase: '',
    apiBase: 'https://api.github.com',
  }),
  command: Object.freeze({ line: '' }),
});

function isRecord(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

// `storage` is local storage (a Map-like with getItem/setItem in tests). Before this
// choice existed, pictures went to WeChat when its record was kept: a writer who set
// that up keeps it until they choose otherwise.
export function readImageHostChoice(storage = localStorage) {
  let stored;
  try {
    stored = JSON.parse(storage.getItem(STORED_KEYS.imageHostChoice) ?? 'null');
  } catch {
    stored = null;
  }
  const record = isRecord(stored) ? stored : {};
  const kind = typeof record.kind === 'string' ? record.kind
    : storage.getItem(STORED_KEYS.customImageHosts) !== null ? 'gzh' : defaultImageHostChoice.kind;
  return {
    ...defaultImageHostChoice,
    ...record,
    kind,
    s3: { ...defaultImageHostChoice.s3, ...(isRecord(record.s3) ? record.s3 : {}) },
    github: { ...defaultImageHostChoice.github, ...(isRecord(record.github) ? record.github : {}) },
    command: { ...defaultImageHostChoice.command, ...(isRecord(record.command) ? record.command : {}) },
  };
}

export function saveImageHostChoice(choice, storage = localStorage) {
  storage.setItem(STORED_KEYS.imageHostChoice, JSON.stringify(choice));
}
