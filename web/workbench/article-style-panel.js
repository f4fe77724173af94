// The "文章样式" panel under the "样式" button: main colour, font, body size, indent and
// justification for WeChat articles. Each change is saved at once
// (core/article-style-settings.js) and handed to `apply`, which sends the preview a new
// theme; the panel itself keeps no state beyond what its controls show.

import { accentSwatches, articleFontSizes, normaliseAccent, readArticleStyle, saveArticleStyle } from '../core/article-style-settings.js';

const fontChoices = [['theme', '主题默认'], ['sans', '无衬线'], ['serif', '衬线']];

function element(tag, attributes = {}, text = '') {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  if (text) node.textContent = text;
  return node;
}

function row(label, ...controls) {
  const section = element('div', { class: 'style-panel-row' });
  section.append(element('span', { class: 'style-panel-label' }, label), ...controls);
  return section;
}

function select(id, choices, label) {
  const control = element('select', { id, 'aria-label': label });
  for (const [value, text] of choices) control.append(element('option', { value }, text));
  return control;
}

function toggle(id, text) {
  const label = element('label', { class: 'style-panel-switch' });
  label.append(element('input', { id, type: 'checkbox' }), document.createTextNode(text));
  return label;
}

// Fills the panel `#articleStylePanel`; `apply(style)` gets every saved change.
export function buildArticleStylePanel(apply) {
  const panel = document.getElementById('articleStylePanel');
  panel.replaceChildren();
  panel.append(element('h3', { id: 'articleStyleTitle' }, '文章样式'));

  const swatches = element('div', { class: 'style-swatches', role: 'group', 'aria-label': '主题色' });
  for (const colour of accentSwatches) {
    const swatch = element('button', { type: 'button', class: 'style-swatch', 'data-colour': colour, 'aria-label': colour, title: colour });
    swatch.style.background = colour;
    swatches.append(swatch);
  }
  const custom = element('label', { class: 'style-panel-custom' }, '自定义');
  custom.append(element('input', { id: 'accentCustomInput', type: 'text', maxlength: '7', placeholder: '#RRGGBB', spellcheck: 'false' }));
  const reset = element('button', { id: 'accentResetButton', type: 'button', class: 'modal__btn' }, '恢复主题默认');
  panel.append(row('主题色', swatches, custom, reset));

  panel.append(row('字体', select('articleFontSelect', fontChoices, '字体')));
  const sizes = [['', '主题默认'], ...articleFontSizes.map((size) => [String(size), `${size}px`])];
  panel.append(row('字号', select('articleFontSizeSelect', sizes, '字号')));
  panel.append(row('段落', toggle('articleIndentSwitch', '首行缩进'), toggle('articleJustifySwitch', '两端对齐')));

  const change = (fields) => {
    const style = saveArticleStyle({ ...readArticleStyle(), ...fields });
    showArticleStyle(style);
    apply(style);
  };
  swatches.addEventListener('click', (event) => {
    const swatch = event.target.closest('.style-swatch');
    if (swatch) change({ accent: swatch.dataset.colour });
  });
  const customInput = panel.querySelector('#accentCustomInput');
  customInput.addEventListener('change', () => {
    const accent = normaliseAccent(customInput.value);
    customInput.setAttribute('aria-invalid', String(accent === null && customInput.value.trim() !== ''));
    if (accent) change({ accent });
  });
  reset.addEventListener('click', () => change({ accent: null }));
  panel.querySelector('#articleFontSelect').addEventListener('change', (event) => change({ font: event.target.value }));
  panel.querySelector('#articleFontSizeSelect').addEventListener('change', (event) => {
    change({ fontSize: event.target.value === '' ? null : Number(event.target.value) });
  });
  panel.querySelector('#articleIndentSwitch').addEventListener('change', (event) => change({ indent: event.target.checked }));
  panel.querySelector('#articleJustifySwitch').addEventListener('change', (event) => change({ justify: event.target.checked }));
  showArticleStyle(readArticleStyle());
}

// Sets the controls to `style`.
function showArticleStyle(style) {
  for (const swatch of document.querySelectorAll('#articleStylePanel .style-swatch')) {
    swatch.setAttribute('aria-pressed', String(swatch.dataset.colour === style.accent));
  }
  const custom = document.getElementById('accentCustomInput');
  custom.value = style.accent && !document.querySelector(`.style-swatch[data-colour="${style.accent}"]`) ? style.accent : '';
  custom.removeAttribute('aria-invalid');
  document.getElementById('articleFontSelect').value = style.font;
  document.getElementById('articleFontSizeSelect').value = style.fontSize === null ? '' : String(style.fontSize);
  document.getElementById('articleIndentSwitch').checked = style.indent;
  document.getElementById('articleJustifySwitch').checked = style.justify;
}

export function toggleArticleStylePanel() {
  const panel = document.getElementById('articleStylePanel');
  const shown = panel.hidden;
  panel.hidden = !shown;
  document.getElementById('articleStyleButton').setAttribute('aria-expanded', String(shown));
}

export function hideArticleStylePanel() {
  document.getElementById('articleStylePanel').hidden = true;
  document.getElementById('articleStyleButton').setAttribute('aria-expanded', 'false');
}
