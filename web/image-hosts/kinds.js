// The image hosts a pasted or dropped picture can go to, in the order the settings list
// them. Each kind: { kind, label, isSetUp(choice), upload(picture, choice, {bridge}) ->
// address, testConnection?(choice, {bridge}), account?(choice), cachesUploads? }.

import { commandHost } from './command.js';
import { githubHost } from './github.js';
import { gzhHost } from './gzh.js';
import { localHost } from './local.js';
import { s3Host } from './s3.js';

export const IMAGE_HOST_KINDS = Object.freeze([localHost, gzhHost, s3Host, githubHost, commandHost]);

export function imageHostKind(kind) {
  return IMAGE_HOST_KINDS.find((entry) => entry.kind === kind) ?? localHost;
}
