// The preview frame as an export drives it: given a look (theme text, highlight
// sheet, code-block settings) and then each article's text, it renders as it does
// for the main window, and its converters are called on the result.

import { MESSAGE_TYPES } from '../core/message-types.js';
import { setArticleFolder } from '../core/local-image-address.js';

// How long one article may take to render before the export gives up on it.
export const RENDER_LIMIT_MS = 60000;
const POLL_MS = 20;

export function createPreviewSession(previewWindow) {
  const post = (message) => previewWindow().postMessage(message, location.origin);

  async function waitUntil(done, what) {
    const start = performance.now();
    while (!done()) {
      if (performance.now() - start > RENDER_LIMIT_MS) throw new Error(`${what} took too long`);
      await new Promise((resolve) => setTimeout(resolve, POLL_MS));
    }
  }

  return {
    preview: previewWindow,
    // Themes and settings reach the preview in one update, as from the main window.
    setLook({ themeText, highlightCss, codeblockSettings, previewMode = 'style.css' }) {
      post({ type: MESSAGE_TYPES.update, highlightCss, previewMode, themeValue: themeText, codeblockSettings });
    },
    // Renders `text`, whose pictures named by relative paths lie in `folder`.
    async render(text, folder) {
      setArticleFolder(folder);
      const preview = previewWindow();
      const before = preview.renderCount();
      post({ type: MESSAGE_TYPES.contentChange, content: text });
      await waitUntil(() => preview.renderCount() > before && !preview.isRendering(), 'rendering the article');
    },
  };
}
