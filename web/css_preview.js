// The theme editor's preview: a fixed sample article shown in the style sheet being
// edited. Links only show how they look; clicks go to the main page as a notice.

function setCss(css) {
  document.getElementById('theme').textContent = css;
}

document.addEventListener('click', (event) => {
  if (event.target.closest && event.target.closest('a')) event.preventDefault();
  window.parent.postMessage({ clicked: true }, location.origin);
});
