// Where the article's links land on the printed pages, and which table rows must be
// pushed to a new page by hand. WebKit's PDF keeps no link annotations and splits table
// rows despite `break-inside`, so the article is measured in the print-width layout on screen and the
// page breaks the print will make are replayed: a page holds `pageHeight` CSS pixels,
// except that a block the print keeps whole (code, pictures, formulas, short quotes,
// table rows) starts a new page when it would cross the end of one, and a heading goes with it.
// Pure, for node: sizes in CSS pixels measured from the article's top.

// Paper sizes and the margins the host prints with, in PDF points.
export const PAPERS = {
  a4: { width: 595.28, height: 841.89 },
  letter: { width: 612, height: 792 },
};
export const MARGIN_PT = 42.52;
// WebKitGTK prints one CSS pixel as 0.8 point (90 pixels to the inch, measured from
// the text positions in its PDFs), so the printed page is that much narrower in pixels.
export const POINTS_PER_PIXEL = 0.8;

// The printable area of `paper`, in CSS pixels. WebKit's printed page holds about a
// pixel less than the paper gives (measured: rows replayed at the full height came
// out split after a few pages), so the height is kept a whole pixel short.
export function printArea(paper) {
  const size = PAPERS[paper] || PAPERS.a4;
  return {
    width: (size.width - 2 * MARGIN_PT) / POINTS_PER_PIXEL,
    height: Math.floor((size.height - 2 * MARGIN_PT) / POINTS_PER_PIXEL) - 1,
  };
}

// `blocks`: the article's top-level blocks in order, { top, bottom, whole, heading,
// lines }, `lines` the line boxes of a block's text ({ top, bottom }) where known.
// Returns where each page starts (the first is 0) and `carried`: the blocks kept whole
// and the headings carried along that begin a page, { index, gap }, `gap` the room
// left on the page before.
export function pageBreaks(blocks, pageHeight) {
  const starts = [0];
  const carried = [];
  let start = 0;
  // The top of the headings just before block `index` on the page from `from`, which
  // go to the next page with it (noted in `carried`); null when there are none.
  const withHeadings = (index, from) => {
    let first = index;
    while (first > 0 && blocks[first - 1].heading && blocks[first - 1].top > from) first -= 1;
    if (first === index) return null;
    carried.push({ index: first, gap: from + pageHeight - blocks[first].top });
    return blocks[first].top;
  };
  blocks.forEach((block, index) => {
    while (block.bottom > start + pageHeight) {
      const fits = block.bottom - block.top <= pageHeight;
      if (block.whole && fits && block.top > start) {
        // Carried to the next page, with the headings just before it.
        carried.push({ index, gap: start + pageHeight - block.top });
        start = withHeadings(index, start) ?? block.top;
      } else {
        // Text breaks before the first line that would cross the page's end; at its
        // first line, the headings before it go along.
        const end = start + pageHeight;
        const lines = block.lines || [];
        const line = lines.find((box) => box.bottom > end && box.top > start);
        const next = line && line.top <= end ? line.top : end;
        start = line && line === lines[0] ? withHeadings(index, start) ?? next : next;
      }
      starts.push(start);
    }
  });
  return { starts, carried };
}

// `links`: { href, top, bottom, left, right } each (one per line box a link spans).
// Returns { page, href, rect: [x1, y1, x2, y2] } in PDF points, pages from 0.
export function linkPlacements(links, starts, paper) {
  const size = PAPERS[paper] || PAPERS.a4;
  const placements = [];
  for (const link of links) {
    let page = starts.length - 1;
    while (page > 0 && starts[page] > link.top) page -= 1;
    const top = link.top - starts[page];
    const bottom = link.bottom - starts[page];
    const point = (pixels) => pixels * POINTS_PER_PIXEL;
    placements.push({
      page,
      href: link.href,
      rect: [
        MARGIN_PT + point(link.left), size.height - MARGIN_PT - point(bottom),
        MARGIN_PT + point(link.right), size.height - MARGIN_PT - point(top),
      ],
    });
  }
  return placements;
}
