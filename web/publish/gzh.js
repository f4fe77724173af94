// The WeChat copy of the article: every rule of the theme, the highlight theme and (when
// on) the Mac-style code-block sheet written inline as the preview's cascade resolves
// them, since WeChat's editor keeps inline styles only. Reads the preview's state
// (customCss, highlightCss, macStyle and the order of its style layers) at the call.

async function fetchMacStyleSheet() {
  const response = await fetch('mac_style.css');
  if (!response.ok) throw new Error(`mac_style.css: HTTP ${response.status}`);
  return response.text();
}

// The sheets in force at the call, in the order in which the preview's head holds their
// layers: among rules of equal weight the later one wins, in the copy as in the preview.
async function sheetsInForce() {
  const layers = [{ id: 'theme', text: customCss }, { id: 'hljs', text: highlightCss }];
  if (macStyle) layers.push({ id: 'macStyle', text: await fetchMacStyleSheet() });
  const headOrder = [...document.head.children];
  const position = (id) => headOrder.indexOf(document.getElementById(id));
  return layers.sort((a, b) => position(a.id) - position(b.id)).map((layer) => layer.text);
}

// The rule list of the last sheets converted. Parsing is a good share of a conversion's
// time and the sheets rarely change between copies; the list is only read.
let lastStyleRules = { sheets: null, rules: null };

function styleRulesOf(sheets) {
  const known = lastStyleRules.sheets;
  if (known && known.length === sheets.length && known.every((text, i) => text === sheets[i])) {
    return lastStyleRules.rules;
  }
  const rules = collectStyleRules(combineStyleSheets(sheets));
  lastStyleRules = { sheets, rules };
  return rules;
}

// Completes with the article's HTML for WeChat, or an empty text before the first
// render. Fails as a whole (no partial text) when the Mac-style sheet cannot be read,
// a selector is rejected by the engine or a pseudo-element's SVG cannot be decoded.
// `options.plain` runs the straightforward rule matching, which gives the same text.
async function getContentForGzh(options = {}) {
  const sheets = await sheetsInForce();
  const rules = options.plain ? collectStyleRules(combineStyleSheets(sheets)) : styleRulesOf(sheets);

  // Cloned after the wait, so a render that happened meanwhile is what gets copied.
  const article = document.getElementById('tavrin');
  if (!article) return '';
  const copy = article.cloneNode(true);
  // The article's own script goes first; what the conversion adds is kept free of it
  // as it is made (declarations and pseudo-elements), so the styles written in need not
  // be read again.
  removeScripts(copy);
  const finish = convertForWechat(copy, rules, Boolean(options.plain));
  revertImages(copy);
  copy.setAttribute('data-provider', 'Tavrin');
  return inlineFormulaRuleLook(finish(copy.outerHTML));
}
