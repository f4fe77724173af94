// Images that failed to load (an offline start, a server that answers later) are asked
// for again on later renders, each address less and less often: the engine keeps
// something of every failed request, so retrying at every render would make memory grow
// while the writer types. The first retry comes `firstDelay` after the failure was
// seen, each later one twice as late, up to `maxDelay`; an address that loads is
// forgotten, and at most `maxAddresses` failing addresses are followed.
//
// WeChat-hosted images are downloaded by the page itself (handleImages), which asks the
// same schedule whether a failed download is due again.

export function createRetrySchedule({ firstDelay = 2000, maxDelay = 300000, maxAddresses = 200 } = {}) {
  const failing = new Map(); // address -> { delay, due }

  return {
    // True when the failed `address` should be asked for again now.
    due(address, now) {
      const entry = failing.get(address);
      if (!entry) {
        if (failing.size >= maxAddresses) failing.delete(failing.keys().next().value);
        failing.set(address, { delay: firstDelay, due: now + firstDelay });
        return false;
      }
      if (now < entry.due) return false;
      entry.delay = Math.min(entry.delay * 2, maxDelay);
      entry.due = now + entry.delay;
      return true;
    },
    loaded(address) {
      failing.delete(address);
    },
    size: () => failing.size,
  };
}

// Replaceable, for a page that wants another pace.
let imageRetrySchedule = createRetrySchedule();

export function currentImageRetrySchedule() {
  return imageRetrySchedule;
}

// Puts a schedule with other delays in its place (tests shorten them).
export function setImageRetrySchedule(schedule) {
  imageRetrySchedule = schedule;
}

export function isBrokenImage(image) {
  return image.complete && image.naturalWidth === 0;
}

// Asks again for the failed images of `container` whose time has come. The engine does
// not ask again for an address that failed on the same element, so the image is
// replaced by a copy of itself (same attributes in the same order: the article's HTML is
// unchanged); `replaced(old, copy)` is told of each.
export function retryFailedImages(container, replaced = () => {}, now = performance.now()) {
  for (const image of [...container.getElementsByTagName('img')]) {
    const address = image.getAttribute('src');
    if (!address || address.startsWith('data:') || image.hasAttribute('data-src')) continue;
    if (!isBrokenImage(image)) continue;
    if (!imageRetrySchedule.due(address, now)) continue;
    const copy = image.cloneNode(false);
    copy.addEventListener('load', () => imageRetrySchedule.loaded(address), { once: true });
    image.replaceWith(copy);
    replaced(image, copy);
  }
}
