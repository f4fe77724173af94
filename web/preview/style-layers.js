// The preview's style layers and the settings worked into them.
//
// Layers: one element each in the head, found by id, replaced by removing it and
// appending a new one last (so the order in the head is the order last set):
//   style      link   the preview-mode sheet (phone or desktop width)   setPreviewMode
//   hljs       style  the code-highlight theme                          setHighlight
//   macStyle   link   Mac-style code-block bar, while switched on       setCodeblockSettings
//   theme      style  the prepared theme                                setCustomTheme
// The prepared theme is the theme text with its variables resolved, the code-block
// font settings and then the writer's article style worked in (render/theme-preparation.js,
// render/article-style.js); the code-block settings and the article style therefore take
// effect at the next `setCustomTheme`, which every update message ends with.
//
// Rules:
//   - Every change of a layer forgets the typeset formulas (`formulaCache`): their
//     measurements depend on the fonts and sizes around them. So does a linked sheet when
//     it finishes loading, since formulas typeset before it arrived were measured without it.
//   - A theme change (which includes the article style) redraws the diagrams: they take
//     their colours from the theme's properties on the article. Nothing else does.
//   - A theme too large or nested too deep to prepare in good time is not applied; a notice
//     says that the theme, not the article, is at fault.
//
// `state` holds what the publishing converters read (publish/preview-state.js): the prepared
// theme text, the highlight text, the code-block settings, the Mac-style switch.

import { boundedThemeText } from '../core/style-nesting.js';
import { exceedsNestingDepth, maxThemeSheetLength } from '../core/theme-limits.js';
import { CSS_NESTING_LIMIT } from '../core/css-nesting-bound.js';
import { ThemeTooComplexError, modifyCodeblockCss, replaceCSSVariables } from '../render/theme-preparation.js';
import { applyArticleStyle, themeAccent } from '../render/article-style.js';
import { defaultArticleStyle, normaliseArticleStyle } from '../core/article-style-settings.js';

export const themeNoticeText = '当前主题过大或过于复杂，无法在合理的时间内准备好，预览没有使用它。请换一个主题，或在主题编辑器中删除它。';

// Throws ThemeTooComplexError for a theme too large or nested too deep to prepare in
// good time (the parser slows down sharply with nesting in values).
export function prepareTheme(css, codeblockSettings, articleStyle, accent) {
  if (css.length > maxThemeSheetLength || exceedsNestingDepth(css, CSS_NESTING_LIMIT, '([')) {
    throw new ThemeTooComplexError();
  }
  const resolved = replaceCSSVariables(css);
  let withCode = resolved;
  try {
    withCode = modifyCodeblockCss(resolved, codeblockSettings.fontSize, codeblockSettings.fontFamily);
  } catch (error) {
    console.warn('代码块字体设置未能应用', error);
  }
  try {
    return applyArticleStyle(withCode, articleStyle, accent);
  } catch (error) {
    console.warn('文章样式未能应用', error);
    return withCode;
  }
}

// `document`: the preview's; `formulaCache`: the typeset formulas (core/formula-cache.js);
// `notices`: { show(id, text, first), hide(id) }; `themeApplied()`: called after every
// theme change (the page updates its notices and redraws the diagrams there).
export function createStyleLayers({ document, formulaCache, notices, themeApplied, codeblockSettings, defaults }) {
  const state = {
    customCss: '',
    highlightCss: '',
    codeblockSettings,
    macStyle: false,
    articleStyle: { ...defaultArticleStyle },
    // Whether the current theme lost rules to the nesting bound (core/style-nesting.js).
    themeNestingDropped: false,
  };

  function removeLayer(id) {
    const element = document.getElementById(id);
    if (element) element.remove();
  }

  function setStylesheet(id, href) {
    const link = document.createElement('link');
    link.id = id;
    link.rel = 'stylesheet';
    link.href = href;
    link.addEventListener('load', () => formulaCache.forgetAll());
    document.head.appendChild(link);
  }

  function setStyleText(id, text) {
    const style = document.createElement('style');
    style.id = id;
    style.textContent = text;
    document.head.appendChild(style);
  }

  function setPreviewMode(href) {
    formulaCache.forgetAll();
    removeLayer('style');
    setStylesheet('style', href);
  }

  function setHighlight(css) {
    formulaCache.forgetAll();
    removeLayer('hljs');
    setStyleText('hljs', css);
    state.highlightCss = css;
  }

  function setCustomTheme(css) {
    formulaCache.forgetAll();
    removeLayer('theme');
    notices.hide('theme-notice');
    state.themeNestingDropped = false;
    try {
      // Measured before bounding, which reads the whole text.
      if (css.length > maxThemeSheetLength) throw new ThemeTooComplexError();
      const accent = state.articleStyle.accent ? themeAccent(css) : null;
      const theme = boundedThemeText(css, (text) => prepareTheme(text, state.codeblockSettings, state.articleStyle, accent));
      state.customCss = theme.text;
      state.themeNestingDropped = theme.dropped;
    } catch (error) {
      console.warn('主题未能应用', error);
      state.customCss = '';
      notices.show('theme-notice', themeNoticeText, true);
    }
    setStyleText('theme', state.customCss);
    themeApplied();
  }

  function setCodeblockSettings(settings) {
    if (settings !== null && typeof settings === 'object') {
      state.codeblockSettings = { ...defaults, ...settings };
    }
    state.macStyle = state.codeblockSettings.isMacStyle === true;
    if (state.macStyle || document.getElementById('macStyle')) formulaCache.forgetAll();
    removeLayer('macStyle');
    if (state.macStyle) setStylesheet('macStyle', 'mac_style.css');
  }

  // Takes effect with the next theme (`setCustomTheme`).
  function setArticleStyle(style) {
    if (style !== undefined) state.articleStyle = normaliseArticleStyle(style);
  }

  return { state, setPreviewMode, setHighlight, setCustomTheme, setCodeblockSettings, setArticleStyle };
}
