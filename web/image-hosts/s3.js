// S3-compatible storage: objects written with PutObject. The request is signed by the
// host (bridge operation signedFetch) with the secret key it reads from the credential
// store; the page never sees the key.

import { HOST_SECRET_NAMES } from './choice.js';
import { expandPathTemplate, shortMessage } from './picture.js';

// Each provider's endpoint pattern ({region} filled in) and addressing style.
export const S3_PROVIDERS = Object.freeze([
  { id: 'aws', label: 'AWS S3', endpoint: 'https://s3.{region}.amazonaws.com', pathStyle: false, region: 'us-east-1' },
  { id: 'r2', label: 'Cloudflare R2', endpoint: 'https://<ACCOUNT_ID>.r2.cloudflarestorage.com', pathStyle: true, region: 'auto' },
  { id: 'minio', label: 'MinIO', endpoint: 'http://127.0.0.1:9000', pathStyle: true, region: 'us-east-1' },
  { id: 'oss', label: '阿里云 OSS', endpoint: 'https://oss-{region}.aliyuncs.com', pathStyle: false, region: 'cn-hangzhou' },
  { id: 'cos', label: '腾讯云 COS', endpoint: 'https://cos.{region}.myqcloud.com', pathStyle: false, region: 'ap-guangzhou' },
  { id: 'kodo', label: '七牛云 Kodo', endpoint: 'https://s3.{region}.qiniucs.com', pathStyle: false, region: 'cn-east-1' },
  { id: 'other', label: '其他', endpoint: '', pathStyle: true, region: 'us-east-1' },
]);

export function providerEndpoint(provider, region) {
  const entry = S3_PROVIDERS.find((candidate) => candidate.id === provider);
  return entry ? entry.endpoint.replace('{region}', region || entry.region) : '';
}

export const CACHE_CONTROL = 'public, max-age=31536000, immutable';

// The object's address for the PUT (and for reading when no public base is set).
export function objectAddress(settings, key) {
  const endpoint = new URL(String(settings.endpoint || '').trim());
  const bucket = String(settings.bucket || '').trim();
  if (!bucket) throw new Error('未填写 Bucket');
  const base = endpoint.origin;
  const prefix = endpoint.pathname.replace(/\/+$/, '');
  if (settings.pathStyle) return `${base}${prefix}/${bucket}/${key}`;
  return `${endpoint.protocol}//${bucket}.${endpoint.host}${prefix}/${key}`;
}

export function publicAddress(settings, key) {
  const base = String(settings.publicBase || '').trim().replace(/\/+$/, '');
  return base ? `${base}/${key}` : objectAddress(settings, key);
}

// S3's XML error: "Code: Message".
export function storageErrorText(status, body) {
  const text = typeof body === 'string' ? body : '';
  const code = /<Code>([^<]*)<\/Code>/.exec(text);
  const message = /<Message>([^<]*)<\/Message>/.exec(text);
  if (code) return shortMessage(`${code[1]}${message ? `: ${message[1]}` : ''}`);
  return `HTTP ${status}`;
}

function signingOf(settings) {
  return {
    region: String(settings.region || '').trim() || 'us-east-1',
    service: 's3',
    accessKeyId: String(settings.accessKeyId || '').trim(),
    secretName: HOST_SECRET_NAMES.s3SecretAccessKey,
  };
}

async function send(bridge, settings, method, key, body, headers = {}) {
  const response = await bridge.signedFetch(objectAddress(settings, key), {
    method, headers, body, responseType: 'text',
  }, signingOf(settings));
  if (!response.ok) throw new Error(storageErrorText(response.status, response.data));
  return response;
}

export const s3Host = Object.freeze({
  kind: 's3',
  label: '上传到 S3 兼容存储',
  account: (choice) => `${choice.s3.endpoint}|${choice.s3.bucket}|${choice.s3.accessKeyId}`,
  isSetUp: (choice) => Boolean(choice.s3.endpoint && choice.s3.bucket && choice.s3.accessKeyId),
  async upload(picture, choice, { bridge }) {
    const key = expandPathTemplate(choice.s3.pathTemplate, picture);
    await send(bridge, choice.s3, 'PUT', key, { bytes: picture.bytes },
      { 'Content-Type': picture.type, 'Cache-Control': CACHE_CONTROL });
    return publicAddress(choice.s3, key);
  },
  async testConnection(choice, { bridge }) {
    const key = `tavrin-connection-test-${Date.now()}.txt`;
    await send(bridge, choice.s3, 'PUT', key, { text: 'tavrin' }, { 'Content-Type': 'text/plain' });
    await send(bridge, choice.s3, 'DELETE', key);
  },
});
