// Pasting HTML (from a web page, a document, a WeChat article, a spreadsheet) inserts
// its Markdown (html-to-markdown.js). Ctrl+Shift+V pastes the plain text; an HTML paste
// larger than HTML_PASTE_LIMIT goes in as plain text too, with a message, since the
// conversion runs on the page's thread. Pictures that came as data go where pasted
// pictures go (`uploadPicture`), each in place of a mark put in the text meanwhile.

import TurndownService from '../vendor/turndown/turndown.browser.es.js';
import { gfm } from '../vendor/turndown/turndown-plugin-gfm.browser.es.js';
import { createHtmlToMarkdown, HTML_PASTE_LIMIT } from './html-to-markdown.js';

const PLAIN_KEY_WINDOW_MS = 1000;

function dataAddressToFile(address, index) {
  const [head, data] = address.split(',', 2);
  const type = /^data:([^;]+)/.exec(head)[1];
  const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
  return new File([bytes], `pasted-${index}.${type.split('/')[1]}`, { type });
}

// `uploadPicture(file)` completes with the picture's address (or nothing); `report(text)`
// tells the writer. Returns the editor's paste handler, which takes the pastes it
// handles and leaves the others to the editor.
export function richPaste(editor, { uploadPicture, report }) {
  let plainUntil = 0;
  document.addEventListener('keydown', (event) => {
    if (event.ctrlKey && event.shiftKey && event.key.toLowerCase() === 'v') plainUntil = Date.now() + PLAIN_KEY_WINDOW_MS;
  }, true);

  let pasteCount = 0;
  return function onPaste(cm, event) {
    const data = event.clipboardData;
    if (!data || Date.now() < plainUntil) return;
    const html = data.getData('text/html');
    if (!html) return;
    event.preventDefault();
    if (html.length > HTML_PASTE_LIMIT) {
      cm.replaceSelection(data.getData('text/plain'), 'end', 'paste');
      report('粘贴的网页内容过大，已按纯文本粘贴');
      return;
    }
    pasteCount += 1;
    const pictures = [];
    const convert = createHtmlToMarkdown({
      TurndownService, gfm,
      pictureAddress: (src) => {
        pictures.push(src);
        return `tavrin-pasted-picture-${pasteCount}-${pictures.length}`;
      },
    });
    const doc = new DOMParser().parseFromString(html, 'text/html');
    cm.replaceSelection(convert(doc.body), 'end', 'paste');
    pictures.forEach((address, index) => {
      const mark = `tavrin-pasted-picture-${pasteCount}-${index + 1}`;
      const put = (url) => {
        const at = editor.getValue().indexOf(mark);
        if (at >= 0) editor.replaceRange(url, editor.posFromIndex(at), editor.posFromIndex(at + mark.length), 'paste');
      };
      Promise.resolve().then(() => uploadPicture(dataAddressToFile(address, index + 1)))
        .then((url) => put(url || address), (error) => {
          put(address);
          report(String(error));
        });
    });
  };
}
