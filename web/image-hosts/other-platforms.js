// Pictures on the platforms other than WeChat: which of an article's pictures will not
// show there (files of this computer, pictures embedded as data, WeChat's addresses,
// which the others refuse), and moving them to the writer's web image host, four at a
// time. Pure but for the `upload` and `read` passed in.

export const platformNames = Object.freeze({ zhihu: '知乎', toutiao: '头条', juejin: '掘金', medium: 'Medium' });

// The hosts whose addresses every platform can show.
export const webHostKinds = Object.freeze(['s3', 'github', 'command']);

export const pictureFindingMessages = Object.freeze({
  local: (platform) => `图片在本地，粘贴到${platform}后无法显示`,
  embedded: (platform) => `内嵌图片粘贴到${platform}后可能无法显示`,
  wechat: () => '微信图片地址在其他平台无法显示',
});

// `references` from findMarkdownReferences; `originOf(address)` is the pre-flight's
// imageOrigin ('wechat' | 'local' | 'embedded' | 'foreign').
export function otherPlatformPictureFindings(references, originOf, platform) {
  const name = platformNames[platform] ?? platform;
  const findings = [];
  for (const reference of references) {
    if (reference.kind !== 'image') continue;
    const origin = originOf(reference.address);
    const message = pictureFindingMessages[origin];
    if (message) findings.push({ kind: `image-${origin}`, line: reference.line, ch: reference.ch, message: message(name), address: reference.address });
  }
  return findings;
}

// Runs `upload(address)` for every address, at most `limit` at a time; `shouldStop()`
// ends the run before the next start. Gives the addresses uploaded and the failures.
export async function uploadAll(addresses, upload, { limit = 4, shouldStop = () => false, progress = () => {} } = {}) {
  const uploaded = new Map();
  const failures = [];
  const queue = [...addresses];
  let done = 0;
  const worker = async () => {
    while (queue.length > 0 && !shouldStop()) {
      const address = queue.shift();
      try {
        uploaded.set(address, await upload(address));
      } catch (error) {
        failures.push({ address, error });
      }
      done += 1;
      progress(done, addresses.length);
    }
  };
  await Promise.all(Array.from({ length: Math.min(limit, addresses.length) }, worker));
  return { uploaded, failures };
}
