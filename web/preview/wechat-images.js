// WeChat-hosted images in the preview: shown through downloaded copies, carried out
// with their address.

import { downloadImage, getWechatImageCdnPrefix } from '../utils.js';
import { isOnImageCdn } from '../render/image-cdn.js';
import { currentImageRetrySchedule } from '../render/image-retry.js';
import { carryLocalImages } from './local-images.js';

export function isWechatImageAddress(address, cdnPrefix = getWechatImageCdnPrefix()) {
  return isOnImageCdn(address, cdnPrefix);
}

// Download state of each WeChat-hosted image: "pending", "done" or "failed". An image
// carried over from the previous article keeps its download; one that failed is tried
// again on later renders, less and less often, as other failed images are
// (render/image-retry.js): offline, every keystroke would otherwise ask the host for
// every such image.
export const wechatDownloads = new WeakMap();

export function handleImages(container) {
  const now = performance.now();
  // Read once: local storage is slow to ask for every image of a long article.
  const cdnPrefix = getWechatImageCdnPrefix();
  for (const image of container.getElementsByTagName('img')) {
    const state = wechatDownloads.get(image);
    if (state === 'pending' || state === 'done') continue;
    const address = state === 'failed' ? image.getAttribute('data-src') : image.getAttribute('src');
    if (!isWechatImageAddress(address, cdnPrefix)) continue;
    if (state === 'failed' && !currentImageRetrySchedule().due(address, now)) continue;
    image.setAttribute('data-src', address);
    wechatDownloads.set(image, 'pending');
    downloadImage(address).then(
      (dataUrl) => {
        currentImageRetrySchedule().loaded(address);
        wechatDownloads.set(image, 'done');
        image.setAttribute('src', dataUrl);
      },
      (error) => {
        wechatDownloads.set(image, 'failed');
        console.warn('图片下载失败', address, error);
      },
    );
  }
}

export function revertImages(container) {
  for (const image of container.querySelectorAll('img')) {
    const address = image.getAttribute('data-src');
    if (isWechatImageAddress(address)) image.setAttribute('src', address);
  }
  carryLocalImages(container, false);
}
