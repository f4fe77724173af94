// WeChat-hosted images are shown in the preview through downloaded copies (data
// addresses); every output carries their WeChat address instead.

// Points each WeChat-hosted image of the element back at its address in `data-src`,
// which stays on the image.
function revertImages(root) {
  const prefix = getWechatImageCdnPrefix();
  for (const image of root.querySelectorAll('img[data-src]')) {
    const address = image.getAttribute('data-src');
    if (address.startsWith(prefix)) image.setAttribute('src', address);
  }
}
