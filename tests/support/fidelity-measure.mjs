// The measure of how faithfully a pasted copy shows the preview: every element and
// pseudo-element of the preview's article against its counterpart in the copy pasted
// into a blank frame of the same width, over the visible properties below. Elements are
// paired by a numbered attribute that markPreview puts on the preview's elements before
// the copy is made (the copy carries it over). Left out: the preview's own frame (the
// padding, shadow, width and placement that the preview page gives the article's root)
// and list markers, which a paste cannot carry.

export const VISIBLE_PROPERTIES = [
  'display', 'position', 'width', 'height',
  'margin-top', 'margin-right', 'margin-bottom', 'margin-left',
  'padding-top', 'padding-right', 'padding-bottom', 'padding-left',
  'border-top-width', 'border-right-width', 'border-bottom-width', 'border-left-width',
  'border-top-style', 'border-right-style', 'border-bottom-style', 'border-left-style',
  'border-top-color', 'border-right-color', 'border-bottom-color', 'border-left-color',
  'border-top-left-radius', 'border-top-right-radius', 'border-bottom-right-radius', 'border-bottom-left-radius',
  'color', 'background-color', 'background-image',
  'font-family', 'font-size', 'font-weight', 'font-style',
  'line-height', 'letter-spacing', 'text-align', 'text-decoration-line',
  'vertical-align', 'box-shadow', 'text-shadow', 'list-style-type',
];

// What the preview page's own sheet gives the article's root as its frame.
const FRAME_PROPERTIES = [
  'position', 'width',
  'margin-top', 'margin-right', 'margin-bottom', 'margin-left',
  'padding-top', 'padding-right', 'padding-bottom', 'padding-left', 'box-shadow',
];

// Numbers every element of the preview's article (formulas' inner parts aside), once
// its images have loaded.
export async function markPreview(driver) {
  await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const doc = document.getElementById('rightFrame').contentWindow.document;
    const root = doc.getElementById('tavrin');
    const images = [...root.querySelectorAll('img')];
    Promise.all(images.map((image) => image.complete ? null
      : new Promise((resolve) => { image.onload = image.onerror = resolve; }))).then(() => {
      let count = 0;
      // Parts of an SVG drawing that are never painted themselves (a copy may draw
      // their effect otherwise, as arrowheads in place of markers).
      const unpainted = new Set(['style', 'defs', 'marker', 'title', 'desc', 'clipPath', 'mask', 'pattern',
        'linearGradient', 'radialGradient', 'filter', 'symbol', 'metadata']);
      const mark = (element) => {
        if (unpainted.has(element.localName)) return;
        element.setAttribute('data-fid', String(count++));
        if (element.localName === 'mjx-container') return;
        for (const child of element.children) mark(child);
      };
      mark(root);
      done();
    });`);
}

// Pastes the copy into a blank frame and compares. Resolves with the counts and a
// description of every cell that differs.
export function measureFidelity(driver, html) {
  return driver.executeAsyncScript(`
    const [html, properties, frameProperties, done] = arguments;
    const previewWindow = document.getElementById('rightFrame').contentWindow;
    const source = previewWindow.document.getElementById('tavrin');
    document.getElementById('fidelityFrame')?.remove();
    const frame = document.createElement('iframe');
    frame.id = 'fidelityFrame';
    frame.style.cssText = 'position:fixed;left:-6000px;top:0;height:1000px;border:0;';
    document.body.appendChild(frame);
    const doc = frame.contentDocument;
    doc.open();
    doc.write('<!DOCTYPE html><html style="overflow:hidden"><head><meta charset="utf-8"></head><body style="margin:0"></body></html>');
    doc.close();
    doc.body.innerHTML = html;
    const copyRoot = doc.getElementById('tavrin');
    const px = (style, property) => parseFloat(style.getPropertyValue(property)) || 0;
    const sourceStyle = previewWindow.getComputedStyle(source);
    const copyStyle = frame.contentWindow.getComputedStyle(copyRoot);
    const contentWidth = source.clientWidth - px(sourceStyle, 'padding-left') - px(sourceStyle, 'padding-right');
    const width = contentWidth + ['padding-left', 'padding-right', 'border-left-width', 'border-right-width',
      'margin-left', 'margin-right'].reduce((sum, property) => sum + px(copyStyle, property), 0);
    frame.style.width = width + 'px';

    const images = [...doc.querySelectorAll('img')];
    Promise.all(images.map((image) => image.complete ? null
      : new Promise((resolve) => { image.onload = image.onerror = resolve; }))).then(() => {
      const copies = new Map([...doc.querySelectorAll('[data-fid]')].map((element) => [element.getAttribute('data-fid'), element]));
      const result = { cells: 0, equal: 0, elements: 0, pseudoElements: 0, differences: [] };
      const name = (element) => element.localName + '[' + element.getAttribute('data-fid') + '] "' +
        element.textContent.trim().slice(0, 18) + '"';
      const compare = (where, a, b, skip) => {
        for (const property of properties) {
          if (skip.includes(property)) continue;
          result.cells += 1;
          const want = a ? a.getPropertyValue(property) : '(none)';
          const got = b ? b.getPropertyValue(property) : '(none)';
          if (a && b && want === got) result.equal += 1;
          else result.differences.push(where + ' ' + property + ': ' + want + ' | ' + got);
        }
      };
      const isStandIn = (element) => element && element.localName === 'section' && !element.hasAttribute('data-fid');
      for (const element of source.querySelectorAll('[data-fid]')) {
        if (element.localName === 'mjx-container') continue;
        const copy = copies.get(element.getAttribute('data-fid')) || null;
        result.elements += 1;
        compare(name(element), previewWindow.getComputedStyle(element),
          copy && frame.contentWindow.getComputedStyle(copy), element === source ? frameProperties : []);
        const pseudo = {};
        const shown = {};
        for (const side of ['before', 'after']) {
          pseudo[side] = previewWindow.getComputedStyle(element, '::' + side);
          shown[side] = !['none', 'normal', ''].includes(pseudo[side].getPropertyValue('content'));
        }
        const first = copy && isStandIn(copy.firstElementChild) ? copy.firstElementChild : null;
        const last = copy && isStandIn(copy.lastElementChild) ? copy.lastElementChild : null;
        // A lone stand-in is the before one if the preview shows one, else the after one.
        const standIns = first && first === last
          ? (shown.before ? { before: first, after: null } : { before: null, after: first })
          : { before: first, after: last };
        for (const side of ['before', 'after']) {
          const standIn = standIns[side];
          if (!shown[side] && !standIn) continue;
          result.pseudoElements += 1;
          // A background image drawn as the stand-in's own markup shows the same picture.
          const skip = standIn && standIn.firstElementChild ? ['background-image'] : [];
          compare(name(element) + '::' + side, shown[side] ? pseudo[side] : null,
            standIn && frame.contentWindow.getComputedStyle(standIn), skip);
        }
      }
      done(result);
    });`, html, VISIBLE_PROPERTIES, FRAME_PROPERTIES);
}
