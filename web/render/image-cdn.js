// Which image addresses lie on the WeChat image CDN. The setting names the CDN
// by scheme and host ("https://mmbiz.qpic.cn"), optionally with a leading path.
// An address counts only when its parsed scheme, host and port are the CDN's
// exactly (and its path starts with the CDN's path, when one is given): a text
// prefix would let "https://mmbiz.qpic.cn@evil.example/" or
// "https://mmbiz.qpic.cn.evil.example/" through, and the host would download
// from whatever server the article names.
export function isOnImageCdn(address, cdnPrefix) {
  if (typeof address !== 'string' || typeof cdnPrefix !== 'string') return false;
  let url;
  let cdn;
  try {
    url = new URL(address);
    cdn = new URL(cdnPrefix);
  } catch {
    return false;
  }
  if (url.username !== '' || url.password !== '') return false;
  if (url.protocol !== cdn.protocol || url.host !== cdn.host) return false;
  const cdnPath = cdn.pathname.endsWith('/') ? cdn.pathname : `${cdn.pathname}/`;
  return cdnPath === '/' || url.pathname.startsWith(cdnPath) || url.pathname === cdn.pathname;
}
