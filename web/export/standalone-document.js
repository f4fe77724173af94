// The document a standalone page puts the article in: UTF-8, titled, no script.
// Pure, for node.

export function escapeText(text) {
  return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

export function standaloneDocument({ body, title }) {
  return '<!DOCTYPE html>\n<html>\n<head>\n<meta charset="utf-8">\n' +
    '<meta name="viewport" content="width=device-width, initial-scale=1">\n' +
    `<title>${escapeText(title)}</title>\n</head>\n` +
    '<body style="margin: 0; background: #ffffff;">\n' +
    `<main style="max-width: 720px; margin: 0 auto; padding: 24px 16px;">\n${body}\n</main>\n` +
    '</body>\n</html>\n';
}

