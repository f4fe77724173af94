// The settings pane "图片上传": where pasted and dropped pictures go, and the settings of
// each host. The secret key and the token go to the credential store when saved; the
// fields show them masked and local storage never holds them.

import { HOST_SECRET_NAMES, readImageHostChoice, saveImageHostChoice } from '../image-hosts/choice.js';
import { IMAGE_HOST_KINDS, imageHostKind } from '../image-hosts/kinds.js';
import { S3_PROVIDERS, providerEndpoint } from '../image-hosts/s3.js';

const textFields = {
  s3: { endpoint: 's3Endpoint', region: 's3Region', bucket: 's3Bucket', accessKeyId: 's3AccessKeyId',
    pathTemplate: 's3PathTemplate', publicBase: 's3PublicBase', provider: 's3Provider' },
  github: { repository: 'githubRepository', branch: 'githubBranch', pathTemplate: 'githubPathTemplate',
    access: 'githubAccess', customBase: 'githubCustomBase', apiBase: 'githubApiBase' },
  command: { line: 'commandLine' },
};
const secretFields = { s3SecretAccessKey: HOST_SECRET_NAMES.s3SecretAccessKey, githubToken: HOST_SECRET_NAMES.githubToken };

function byId(id) {
  return document.getElementById(id);
}

function showChosenHost() {
  const kind = byId('imageHostKind').value;
  document.querySelector('.host-local').hidden = kind !== 'local';
  document.querySelector('.host-s3').hidden = kind !== 's3';
  document.querySelector('.host-github').hidden = kind !== 'github';
  document.querySelector('.host-command').hidden = kind !== 'command';
}

function fill(choice, secrets) {
  byId('imageHostKind').value = choice.kind;
  byId('localFolder').value = choice.localFolder;
  for (const [group, fields] of Object.entries(textFields)) {
    for (const [key, id] of Object.entries(fields)) byId(id).value = choice[group][key] ?? '';
  }
  byId('s3PathStyle').classList.toggle('on', choice.s3.pathStyle === true);
  for (const [id, value] of Object.entries(secrets)) byId(id).value = value;
  showChosenHost();
}

export function typedChoice() {
  const choice = readImageHostChoice();
  choice.kind = byId('imageHostKind').value;
  choice.localFolder = byId('localFolder').value.trim() || 'assets';
  for (const [group, fields] of Object.entries(textFields)) {
    for (const [key, id] of Object.entries(fields)) choice[group][key] = byId(id).value.trim();
  }
  choice.s3.pathStyle = byId('s3PathStyle').classList.contains('on');
  return choice;
}

export async function saveImageHostPane(bridge) {
  saveImageHostChoice(typedChoice());
  for (const [id, name] of Object.entries(secretFields)) {
    const value = byId(id).value;
    if (value) await bridge.storeSecret(name, value);
    else await bridge.deleteSecret(name);
  }
}

// "测试连接": saves what is typed (the host reads the secret from the credential store),
// then asks the host.
async function testConnection(kind, bridge, resultId) {
  const result = byId(resultId);
  result.textContent = '正在连接…';
  try {
    await saveImageHostPane(bridge);
    await imageHostKind(kind).testConnection(readImageHostChoice(), { bridge });
    result.textContent = '连接成功';
  } catch (error) {
    result.textContent = String(error && error.message !== undefined ? error.message : error);
  }
}

export async function setUpImageHostPane(bridge) {
  const kinds = byId('imageHostKind');
  for (const host of IMAGE_HOST_KINDS) kinds.append(new Option(host.label, host.kind));
  const providers = byId('s3Provider');
  for (const provider of S3_PROVIDERS) providers.append(new Option(provider.label, provider.id));
  kinds.addEventListener('change', showChosenHost);
  providers.addEventListener('change', () => {
    const provider = S3_PROVIDERS.find((entry) => entry.id === providers.value);
    byId('s3Region').value = provider.region;
    byId('s3Endpoint').value = providerEndpoint(provider.id, provider.region);
    byId('s3PathStyle').classList.toggle('on', provider.pathStyle);
  });
  byId('s3Test').addEventListener('click', () => testConnection('s3', bridge, 's3TestResult'));
  byId('githubTest').addEventListener('click', () => testConnection('github', bridge, 'githubTestResult'));
  const secrets = {};
  for (const [id, name] of Object.entries(secretFields)) {
    secrets[id] = await Promise.resolve(bridge.readSecret(name)).catch(() => null) ?? '';
  }
  fill(readImageHostChoice(), secrets);
}
