// The long-image export: saves the article, as the preview shows it with its theme, as
// one tall JPEG picture. A copy of the preview's article is prepared here (images as data
// addresses, formulas as bare drawings), parked out of sight in the preview's own
// document, where the theme styles it like the article, and drawn there by html2canvas.
// Formulas are flattened as the WeChat copy flattens them (publish/formulas.js); each
// diagram becomes an image of its self-contained SVG (publish/diagram-svg.js), since
// html2canvas draws an inline SVG without the style sheet inside it.

import { frameWindow } from './frames.js';
import { errorText, reportFailure, showMessage } from '../core/message-box.js';
import { bridge, downloadImage, writeAsBinary } from '../utils.js';
import { flattenFormulas } from '../publish/formulas.js';
import { diagramAsSvgImage, setDiagramsAside } from '../publish/diagram-svg.js';

export const LONG_IMAGE_QUALITY = 0.9;

// A JPEG picture has at most 65,535 pixels on a side, and this engine's canvases hold at
// most 16,384 × 16,384 pixels: beyond either, drawing would only give an empty picture.
export const JPEG_MAX_SIDE = 65535;
export const CANVAS_MAX_PIXELS = 16384 * 16384;

export const ARTICLE_TOO_LONG_TEXT = '文章太长，无法导出为一张图片。';

// How long the export waits for each image. A server that takes the connection and
// never answers would otherwise keep the export, and the preview's renders with it,
// waiting for minutes. Tests shorten it from the main page, which articles cannot reach.
let longImageWaitMs = 15000;

export function getLongImageWaitMs() {
  return longImageWaitMs;
}
export function setLongImageWaitMs(ms) {
  longImageWaitMs = ms;
}
// And for the drawing, which waits for whatever the theme's style sheet loads.
let longImageDrawingWaitMs = 60000;
export const DRAWING_TOO_SLOW_TEXT = '长图绘制超时。';
export const MISSING_IMAGES_TITLE = '长图缺少图片';
export const MISSING_IMAGES_LISTED = 10;
export const MISSING_ADDRESS_SHOWN = 200;

let longImageExportRunning = false;

export async function exportLongImage() {
  if (longImageExportRunning) return;
  const preview = frameWindow('rightFrame');
  const source = preview && preview.document.getElementById('tavrin');
  // With no article rendered (a header that cannot be read) there is nothing to draw.
  if (!source) return;
  longImageExportRunning = true;
  const busy = longImageBusy(preview);
  let failure = null;
  try {
    busy.begin();
    const picture = await drawLongImage(preview, source, busy.endDrawing);
    if (picture) await saveLongImage(picture);
  } catch (error) {
    failure = { error };
  } finally {
    busy.end();
    longImageExportRunning = false;
  }
  // Said once the preview follows the editor again.
  if (failure) {
    await reportFailure('Error exporting the long image:', failure.error, { title: 'Error capturing with image' });
  }
}

// The JPEG picture of a copy of `source`, or null when there is none to save (each
// failure has been reported by then). `onDrawingDone` is called as soon as the preview
// is free again: the copy has left its document, or was never put there.
export async function drawLongImage(preview, source, onDrawingDone) {
  const copy = source.cloneNode(true);
  setDiagramsAside(source, copy, diagramAsSvgImage)();
  const images = inlineImages(copy);
  flattenFormulas(copy);
  let missing;
  try {
    missing = await images;
  } catch (error) {
    onDrawingDone();
    await reportFailure('An error occurred during the image processing:', error, { title: 'Error during the image processing' });
    return null;
  }

  copy.classList.add('invisible');
  preview.document.body.appendChild(copy);
  let encoding = null;
  let drawingFailure = null;
  try {
    if (fitsOnePicture(copy, preview.devicePixelRatio || 1)) {
      const drawing = await withinTime(html2canvas(copy, {
        logging: false,
        onclone: moveCopyToOrigin,
        ignoreElements: (element) => isBesideCopy(element, copy),
      }), longImageDrawingWaitMs);
      if (drawing.late) throw new Error(DRAWING_TOO_SLOW_TEXT);
      encoding = encodeJpeg(drawing.value);
    }
  } catch (error) {
    drawingFailure = { error };
  } finally {
    // The encoding works on the finished canvas, so the copy can go at once.
    copy.remove();
    onDrawingDone();
  }

  if (drawingFailure) {
    await reportFailure('Error capturing with html2canvas:', drawingFailure.error, { title: 'Error capturing with image' });
    return null;
  }
  const picture = encoding && (await encoding);
  if (!picture || picture.size === 0) {
    await showMessage(ARTICLE_TOO_LONG_TEXT);
    return null;
  }
  if (missing.length > 0) await showMessage(missingImagesText(missing), MISSING_IMAGES_TITLE);
  return picture;
}

// Replaces the address of every image of the copy that is not a data address by the data
// address of what it points to. All downloads run at once; one that fails is reported and
// leaves its image as it was; one that has not come within `longImageWaitMs` is taken
// out of the copy, so that nothing is drawn for it. Completes, when every image has
// finished one of these ways, with the addresses of the images taken out.
export function inlineImages(copy) {
  const missing = [];
  const downloads = [...copy.querySelectorAll('img')].map((image, position) => {
    // An image without an address has nothing to fetch.
    const address = image.getAttribute('src') ? image.src : '';
    if (address === '' || address.startsWith('data:')) return null;
    return withinTime(downloadImage(address), longImageWaitMs).then(
      (outcome) => {
        if (outcome.late) {
          image.remove();
          missing.push(address);
        } else {
          image.src = outcome.value;
        }
      },
      async (error) => {
        console.error(`Failed to process image ${position}:`, error);
        await bridge().showMessage(errorText(error), 'Error exporting image.');
      },
    );
  });
  return Promise.all(downloads).then(() => missing);
}

// Completes with { value } when `promise` does within `ms`, else with { late: true };
// fails when `promise` fails in time. What the promise does afterwards is ignored.
export function withinTime(promise, ms) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => resolve({ late: true }), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve({ value });
      },
      (error) => {
        clearTimeout(timer);
        reject(error);
      },
    );
  });
}

// Names the images left out of the picture: the first few addresses, each cut short.
export function missingImagesText(addresses) {
  const shown = addresses.slice(0, MISSING_IMAGES_LISTED).map((address) => (address.length > MISSING_ADDRESS_SHOWN
    ? `${address.slice(0, MISSING_ADDRESS_SHOWN)}…` : address));
  const more = addresses.length - shown.length;
  const lines = ['以下图片没有及时下载完成，长图中没有它们：', ...shown];
  if (more > 0) lines.push(`另有 ${more} 张。`);
  return lines.join('\n');
}

// html2canvas draws from a clone of the whole document. It clips box shadows against a
// rectangle at the page's origin, so for an element parked far from the origin every
// shadow is painted over the element instead of around it (a grey veil over the whole
// picture in the phone-width mode). In the clone, the copy therefore stands at the
// origin; nothing else of that document is drawn.
export function moveCopyToOrigin(clonedDocument, clonedCopy) {
  clonedCopy.style.left = '0';
  clonedCopy.style.top = '0';
}

// html2canvas draws from a clone of the whole document and waits until every image of
// the clone has loaded. The preview's own article may hold an image whose server never
// answers (the copy no longer does), so nothing of the body but the copy is cloned.
export function isBesideCopy(element, copy) {
  return element !== copy && element.parentElement === copy.ownerDocument.body;
}

export function fitsOnePicture(copy, pixelRatio) {
  const bounds = copy.getBoundingClientRect();
  const width = Math.ceil(bounds.width) * pixelRatio;
  const height = Math.ceil(bounds.height) * pixelRatio;
  return width <= JPEG_MAX_SIDE && height <= JPEG_MAX_SIDE && width * height <= CANVAS_MAX_PIXELS;
}

// Completes with the JPEG file, or null when the canvas yields none.
export function encodeJpeg(canvas) {
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', LONG_IMAGE_QUALITY));
}

// Cancelling the dialog writes nothing; neither does a failed dialog or write, which
// only the console notes.
export async function saveLongImage(picture) {
  try {
    const path = await bridge().saveFileDialog({ filters: [{ name: 'Image', extensions: ['jpeg'] }] });
    if (!path) return;
    await writeAsBinary(path, new Uint8Array(await picture.arrayBuffer()));
  } catch (error) {
    console.error('Error saving the long image:', error);
  }
}

// ---- While an export runs ---------------------------------------------------------

// Disables the button and, until the drawing is done, holds the preview's renders and
// covers the preview with a spinner. begin does that; endDrawing and end undo what was
// done of it (so begin may have failed half-way) and may each be called more than once.
export function longImageBusy(preview) {
  const button = document.getElementById('exportImageButton');
  let overlay = null;
  let cover = null;
  let held = false;

  const endDrawing = () => {
    if (cover) window.removeEventListener('resize', cover);
    cover = null;
    if (overlay) overlay.classList.remove('shown');
    if (held) {
      held = false;
      preview.releaseRenders();
    }
  };
  return {
    begin() {
      if (button) button.disabled = true;
      preview.holdRenders();
      held = true;
      overlay = makeOverlay();
      cover = () => coverElement(overlay, document.getElementById('rightFrame'));
      cover();
      overlay.classList.add('shown');
      window.addEventListener('resize', cover);
    },
    endDrawing,
    end: () => {
      try {
        endDrawing();
      } finally {
        if (button) button.disabled = false;
      }
    },
  };
}

// The overlay maker; tests put one that fails in its place.
let makeOverlay = longImageOverlay;
export function setLongImageOverlay(maker) {
  makeOverlay = maker;
}
export function getLongImageOverlay() {
  return makeOverlay;
}

export function longImageOverlay() {
  let overlay = document.getElementById('longImageOverlay');
  if (overlay) return overlay;
  overlay = document.createElement('div');
  overlay.id = 'longImageOverlay';
  overlay.className = 'long-image-overlay';
  const spinner = document.createElement('div');
  spinner.className = 'loader';
  overlay.append(spinner);
  // Before the tool buttons, which thus stay above it.
  document.querySelector('.overlay').before(overlay);
  return overlay;
}

export function coverElement(overlay, element) {
  const bounds = element.getBoundingClientRect();
  overlay.style.left = `${bounds.left}px`;
  overlay.style.top = `${bounds.top}px`;
  overlay.style.width = `${bounds.width}px`;
  overlay.style.height = `${bounds.height}px`;
}
