// The editors' CodeMirror theme follows the desktop's light or dark preference, also when
// it changes while the program runs.

export const editorThemes = Object.freeze({ light: 'juejin', dark: 'tavrin-dark' });

export function followColourScheme(editor, media = matchMedia('(prefers-color-scheme: dark)')) {
  const apply = () => editor.setOption('theme', media.matches ? editorThemes.dark : editorThemes.light);
  apply();
  media.addEventListener('change', apply);
}
