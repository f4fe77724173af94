// The default: pictures as files in a folder beside the article ("assets/"), linked by
// a relative path. An article without a file keeps them in the program's data folder,
// linked by their absolute path, until its first save moves them (moveBeside).

export function isFolderName(name) {
  return typeof name === 'string' && name !== '' && name.length <= 100 && name !== '.' && name !== '..'
    && !name.includes('/') && !name.includes('\0');
}

export function folderNameOf(choice) {
  const name = String(choice.localFolder ?? '').trim();
  return isFolderName(name) ? name : 'assets';
}

// Spaces and other characters Markdown would stop at, encoded; slashes kept.
export function linkPath(path) {
  return path.split('/').map((segment) => encodeURIComponent(segment)).join('/');
}

export const localHost = Object.freeze({
  kind: 'local',
  label: '保存到文章旁的文件夹',
  // Files need no record of what is kept: the name is the hash.
  cachesUploads: false,
  isSetUp: () => true,
  async upload(picture, choice, { bridge }) {
    const folder = folderNameOf(choice);
    const saved = await bridge.savePicture(picture.bytes, picture.extension, folder);
    return saved.besideArticle ? `${linkPath(folder)}/${linkPath(saved.name)}` : linkPath(saved.path);
  },
});

// Pictures of the data folder among the image addresses `references` of `text`, moved
// beside the file at `articlePath`; gives the text with their links rewritten. The host
// refuses any path outside the data folder's pictures.
export async function moveBeside(text, articlePath, choice, bridge, references) {
  const folder = folderNameOf(choice);
  const pending = [...new Set(references.filter((address) => /\/pictures\/[0-9a-f]{12}(-\d+)?\.\w+$/.test(address)))];
  if (pending.length === 0) return text;
  const paths = pending.map((address) => decodeURIComponent(address));
  const moved = await bridge.movePicturesBeside(articlePath, folder, paths);
  let result = text;
  moved.forEach((entry, index) => {
    if (!entry.name) return;
    result = result.split(`](${pending[index]})`).join(`](${linkPath(folder)}/${linkPath(entry.name)})`);
  });
  return result;
}

