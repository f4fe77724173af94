// The long-image export: saves the article, as the preview shows it with its theme, as
// one tall JPEG picture. A copy of the preview's article is prepared here (images as data
// addresses, formulas as bare drawings), parked out of sight in the preview's own
// document, where the theme styles it like the article, and drawn there by html2canvas.
// Uses the controller's `frameWindow`, `showMessage` and `errorText` (main.js) and
// `downloadImage` and `writeAsBinary` (utils.js).

const LONG_IMAGE_QUALITY = 0.9;

// A JPEG picture has at most 65,535 pixels on a side, and this engine's canvases hold at
// most 16,384 × 16,384 pixels: beyond either, drawing would only give an empty picture.
const JPEG_MAX_SIDE = 65535;
const CANVAS_MAX_PIXELS = 16384 * 16384;

const ARTICLE_TOO_LONG_TEXT = '文章太长，无法导出为一张图片。';

let longImageExportRunning = false;

async function exportLongImage() {
  if (longImageExportRunning) return;
  const preview = frameWindow('rightFrame');
  const source = preview && preview.document.getElementById('tavrin');
  // With no article rendered (a header that cannot be read) there is nothing to draw.
  if (!source) return;
  longImageExportRunning = true;
  const busy = showLongImageBusy(preview);
  try {
    const picture = await drawLongImage(preview, source, busy.endDrawing);
    if (picture) await saveLongImage(picture);
  } finally {
    busy.end();
    longImageExportRunning = false;
  }
}

// The JPEG picture of a copy of `source`, or null when there is none to save (each
// failure has been reported by then). `onDrawingDone` is called as soon as the preview
// is free again: the copy has left its document, or was never put there.
async function drawLongImage(preview, source, onDrawingDone) {
  const copy = source.cloneNode(true);
  const images = inlineImages(copy);
  flattenFormulas(copy);
  try {
    await images;
  } catch (error) {
    onDrawingDone();
    console.error('An error occurred during the image processing:', error);
    await showMessage(errorText(error), 'Error during the image processing');
    return null;
  }

  copy.classList.add('invisible');
  preview.document.body.appendChild(copy);
  let encoding = null;
  let drawingFailure = null;
  try {
    if (fitsOnePicture(copy, preview.devicePixelRatio || 1)) {
      const canvas = await html2canvas(copy, { logging: false, onclone: moveCopyToOrigin });
      encoding = encodeJpeg(canvas);
    }
  } catch (error) {
    drawingFailure = { error };
  } finally {
    // The encoding works on the finished canvas, so the copy can go at once.
    copy.remove();
    onDrawingDone();
  }

  if (drawingFailure) {
    console.error('Error capturing with html2canvas:', drawingFailure.error);
    await showMessage(errorText(drawingFailure.error), 'Error capturing with image');
    return null;
  }
  const picture = encoding && (await encoding);
  if (!picture || picture.size === 0) {
    await showMessage(ARTICLE_TOO_LONG_TEXT);
    return null;
  }
  return picture;
}

// Replaces the address of every image of the copy that is not a data address by the data
// address of what it points to. All downloads run at once; one that fails is reported and
// leaves its image as it was. Completes when every image has finished either way.
function inlineImages(copy) {
  const downloads = [...copy.querySelectorAll('img')].map((image, position) => {
    // An image without an address has nothing to fetch.
    const address = image.getAttribute('src') ? image.src : '';
    if (address === '' || address.startsWith('data:')) return null;
    return downloadImage(address).then(
      (dataAddress) => {
        image.src = dataAddress;
      },
      async (error) => {
        console.error(`Failed to process image ${position}:`, error);
        await bridge().showMessage(errorText(error), 'Error exporting image.');
      },
    );
  });
  return Promise.all(downloads);
}

// Takes every typeset formula's drawing out of its container, which html2canvas does not
// lay out as the typesetter's style sheet does, and sizes it through its style instead.
function flattenFormulas(copy) {
  for (const container of [...copy.querySelectorAll('mjx-container')]) {
    const drawing = container.querySelector(':scope > svg');
    const wrapper = container.parentElement;
    if (!drawing || !wrapper) continue;
    for (const side of ['width', 'height']) {
      const value = drawing.getAttribute(side);
      if (value !== null) drawing.style[side] = value;
      drawing.removeAttribute(side);
    }
    container.remove();
    wrapper.appendChild(drawing);
    if (wrapper.classList.contains('block-equation')) {
      wrapper.setAttribute('style', 'text-align: center; margin-bottom: 1rem;');
    }
  }
}

// html2canvas draws from a clone of the whole document. It clips box shadows against a
// rectangle at the page's origin, so for an element parked far from the origin every
// shadow is painted over the element instead of around it (a grey veil over the whole
// picture in the phone-width mode). In the clone, the copy therefore stands at the
// origin; nothing else of that document is drawn.
function moveCopyToOrigin(clonedDocument, clonedCopy) {
  clonedCopy.style.left = '0';
  clonedCopy.style.top = '0';
}

function fitsOnePicture(copy, pixelRatio) {
  const bounds = copy.getBoundingClientRect();
  const width = Math.ceil(bounds.width) * pixelRatio;
  const height = Math.ceil(bounds.height) * pixelRatio;
  return width <= JPEG_MAX_SIDE && height <= JPEG_MAX_SIDE && width * height <= CANVAS_MAX_PIXELS;
}

// Completes with the JPEG file, or null when the canvas yields none.
function encodeJpeg(canvas) {
  return new Promise((resolve) => canvas.toBlob(resolve, 'image/jpeg', LONG_IMAGE_QUALITY));
}

// Cancelling the dialog writes nothing; neither does a failed dialog or write, which
// only the console notes.
async function saveLongImage(picture) {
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
// covers the preview with a spinner. endDrawing and end may each be called more than once.
function showLongImageBusy(preview) {
  const button = document.getElementById('exportImageButton');
  button.disabled = true;
  preview.holdRenders();
  const overlay = longImageOverlay();
  const cover = () => coverElement(overlay, document.getElementById('rightFrame'));
  cover();
  overlay.classList.add('shown');
  window.addEventListener('resize', cover);

  let drawing = true;
  const endDrawing = () => {
    if (!drawing) return;
    drawing = false;
    window.removeEventListener('resize', cover);
    overlay.classList.remove('shown');
    preview.releaseRenders();
  };
  return {
    endDrawing,
    end: () => {
      endDrawing();
      button.disabled = false;
    },
  };
}

function longImageOverlay() {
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

function coverElement(overlay, element) {
  const bounds = element.getBoundingClientRect();
  overlay.style.left = `${bounds.left}px`;
  overlay.style.top = `${bounds.top}px`;
  overlay.style.width = `${bounds.width}px`;
  overlay.style.height = `${bounds.height}px`;
}
