// The theme editor's preview: a fixed sample article shown in the style sheet being
// edited. Links only show how they look; clicks go to the main page as a notice.

import { boundCssNesting } from '../core/css-nesting-bound.js';
import { showNestingNotice } from '../core/style-nesting.js';
import { mathJaxConfig } from '../core/mathjax-config.js';

// The typesetter reads its configuration when it loads, after this module.
window.MathJax = mathJaxConfig;

// The draft as the engine may read it: nesting bounded (core/css-nesting-bound.js), with the
// preview's notice when rules were dropped.
function setCss(css) {
  const { text, dropped } = boundCssNesting(css);
  document.getElementById('theme').textContent = text;
  showNestingNotice({ theme: dropped });
}

document.addEventListener('click', (event) => {
  if (event.target.closest && event.target.closest('a')) event.preventDefault();
  window.parent.postMessage({ clicked: true }, location.origin);
});

// The main page sets the draft through this.
window.setCss = setCss;
