// The About window's version line: the operating system and the program's version.

import { bindExternalLinks, bridge } from '../utils.js';

// The system the program runs on, as the version line names it. The platform
// string is the plain answer; the user agent only helps when it is empty.
function osName() {
  const platform = navigator.platform || navigator.userAgent;
  if (/linux|x11|bsd/i.test(platform)) return 'linux';
  if (/^mac|macintosh|mac os x/i.test(platform)) return 'macos';
  if (/^win|windows/i.test(platform)) return 'windows';
  return 'linux';
}

bridge()
  .appVersion()
  .then((version) => {
    document.getElementById('version').textContent = `版本：${osName()} v${version}`;
  })
  .catch((error) => console.error('读取版本失败', error));

bindExternalLinks();
