#!/usr/bin/env node
// Lays out every file the pages are served from: the project's own web/ tree plus
// the page libraries taken from node_modules, each at the path the pages load it by.
// Writes a GResource manifest listing the staged files so the build can compile
// them into the executable.
//
//   node scripts/stage-assets.mjs --out <dir> --manifest <file.gresource.xml>

import { build } from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const modules = path.join(root, 'node_modules');

export const RESOURCE_PREFIX = '/com/korvix/Tavrin/web';

// Highlight styles offered to the user, each with the background that its whole
// code box (the pre element, padding included) should take.
export const HIGHLIGHT_STYLES = {
  'atom-one-dark': '#282c34',
  'atom-one-light': '#fafafa',
  'dracula': '#282936',
  'github-dark': '#0d1117',
  'github': '#fff',
  'monokai': '#272822',
  'solarized-dark': '#002b36',
  'solarized-light': '#fdf6e3',
  'xcode': '#fff',
};

// Library files copied as they are: asset path -> path inside node_modules. Every
// library sits under vendor/, apart from the files of ours.
const LIBRARY_FILES = {
  'vendor/marked/marked.min.js': 'marked/marked.min.js',
  'vendor/marked/marked_hljs.umd.min.js': 'marked-highlight/lib/index.umd.js',
  'vendor/highlight/highlight.min.js': '@highlightjs/cdn-assets/highlight.min.js',
  'vendor/mathjax/tex-svg-full.min.js': 'mathjax/es5/tex-svg-full.js',
  'vendor/codemirror/lib/codemirror.js': 'codemirror/lib/codemirror.js',
  'vendor/codemirror/lib/codemirror.css': 'codemirror/lib/codemirror.css',
  'vendor/codemirror/modes/markdown/markdown.js': 'codemirror/mode/markdown/markdown.js',
  'vendor/codemirror/modes/xml/xml.js': 'codemirror/mode/xml/xml.js',
  'vendor/codemirror/modes/css/css.js': 'codemirror/mode/css/css.js',
  'vendor/csstree/csstree.js': 'css-tree/dist/csstree.js',
  'vendor/html2canvas/html2canvas.min.js': 'html2canvas/dist/html2canvas.min.js',
  'vendor/micromodal/micromodal.min.js': 'micromodal/dist/micromodal.min.js',
  // ES module builds, for the module workers, which cannot load classic scripts.
  'vendor/marked/marked.esm.js': 'marked/lib/marked.esm.js',
  'vendor/marked/marked-highlight.esm.js': 'marked-highlight/src/index.js',
  'vendor/highlight/highlight.esm.js': '@highlightjs/cdn-assets/es/highlight.min.js',
  'vendor/csstree/csstree.esm.js': 'css-tree/dist/csstree.esm.js',
  'vendor/prettier/standalone.mjs': 'prettier/standalone.mjs',
  'vendor/prettier/postcss.mjs': 'prettier/plugins/postcss.mjs',
};

// Version and licence notes: folder under vendor/ -> npm packages whose notes go there.
const LIBRARY_NOTES = {
  'marked': ['marked', 'marked-highlight', 'front-matter', 'js-yaml'],
  'highlight': ['@highlightjs/cdn-assets'],
  'mathjax': ['mathjax'],
  'codemirror': ['codemirror'],
  'csstree': ['css-tree'],
  'prettier': ['prettier'],
  'html2canvas': ['html2canvas'],
  'micromodal': ['micromodal'],
};

function parseArgs(argv) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || argv[i + 1] === undefined) throw new Error(`bad argument ${argv[i]}`);
    args[argv[i].slice(2)] = argv[i + 1];
  }
  if (!args.out) throw new Error('usage: stage-assets.mjs --out <dir> [--manifest <file>]');
  return args;
}

// A library file must never take the place of one of ours: some of our files sit in
// folders the libraries are staged into.
function writeLibraryFile(out, ownFiles, assetPath, content) {
  if (ownFiles.has(assetPath)) {
    throw new Error(`library file ${assetPath} would overwrite web/${assetPath}, a file of the project`);
  }
  writeFile(out, assetPath, content);
}

function writeFile(out, assetPath, content) {
  const target = path.join(out, assetPath);
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.writeFileSync(target, content);
}

function copyTree(from, to) {
  for (const entry of fs.readdirSync(from, { withFileTypes: true })) {
    const src = path.join(from, entry.name);
    const dst = path.join(to, entry.name);
    if (entry.isDirectory()) {
      fs.mkdirSync(dst, { recursive: true });
      copyTree(src, dst);
    } else if (entry.isFile()) {
      fs.copyFileSync(src, dst);
    }
  }
}

function modulePath(relative) {
  const full = path.join(modules, relative);
  if (!fs.existsSync(full)) throw new Error(`missing library file ${relative}: run "npm ci" first`);
  return full;
}

// js-yaml as an ES module with a default export and its named functions.
async function buildJsYamlModule() {
  const result = await build({
    stdin: {
      contents: `import yaml from 'js-yaml';
export default yaml;
export const { load, loadAll, safeLoad, safeLoadAll, dump, safeDump, YAMLException } = yaml;`,
      resolveDir: root,
    },
    bundle: true, format: 'esm', minify: true, write: false, legalComments: 'inline',
  });
  return result.outputFiles[0].text;
}

// front-matter as an ES module whose YAML parser is the sibling module above,
// imported by relative path so that both are served side by side.
async function buildFrontMatterModule() {
  const yamlShim = {
    name: 'js-yaml-sibling',
    setup(b) {
      b.onResolve({ filter: /^js-yaml$/ }, () => ({ path: 'js-yaml', namespace: 'sibling' }));
      b.onLoad({ filter: /.*/, namespace: 'sibling' }, () => ({
        contents: `import * as yaml from './js-yaml+esm.js'; export const load = yaml.load, safeLoad = yaml.safeLoad;`,
        loader: 'js',
      }));
      b.onResolve({ filter: /^\.\/js-yaml\+esm\.js$/ }, (args) => ({ path: args.path, external: true }));
    },
  };
  const result = await build({
    stdin: {
      contents: `import fm from 'front-matter'; export default fm; export const test = fm.test;`,
      resolveDir: root,
    },
    bundle: true, format: 'esm', minify: true, write: false, legalComments: 'inline',
    plugins: [yamlShim],
    define: { 'process.platform': '"linux"' },
  });
  return result.outputFiles[0].text;
}

// A few of the offered styles live among highlight.js's base16 family.
function highlightStylePath(id) {
  const styles = '@highlightjs/cdn-assets/styles';
  const own = path.join(modules, styles, `${id}.min.css`);
  return fs.existsSync(own) ? own : modulePath(`${styles}/base16/${id}.min.css`);
}

function libraryNotes(packages) {
  return packages.map((name) => {
    const dir = path.dirname(modulePath(`${name}/package.json`));
    const pkg = JSON.parse(fs.readFileSync(path.join(dir, 'package.json'), 'utf8'));
    const licence = fs.readdirSync(dir).find((f) => /^licen[cs]e/i.test(f));
    const text = licence ? fs.readFileSync(path.join(dir, licence), 'utf8') : `Licence: ${pkg.license}\n`;
    return `${pkg.name} ${pkg.version} (${pkg.license})\n\n${text.trim()}\n`;
  }).join('\n----------------------------------------\n\n');
}

function listFiles(dir, base = dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    return entry.isDirectory() ? listFiles(full, base) : [path.relative(base, full)];
  }).sort();
}

function escapeXml(text) {
  return text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

function manifest(files) {
  const lines = files.map((f) => `    <file>${escapeXml(f.split(path.sep).join('/'))}</file>`);
  return `<?xml version="1.0" encoding="UTF-8"?>\n<gresources>\n  <gresource prefix="${RESOURCE_PREFIX}">\n${lines.join('\n')}\n  </gresource>\n</gresources>\n`;
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const out = path.resolve(args.out);
  fs.rmSync(out, { recursive: true, force: true });
  fs.mkdirSync(out, { recursive: true });

  const web = path.join(root, 'web');
  const ownFiles = new Set(listFiles(web).map((f) => f.split(path.sep).join('/')));
  const writeLibrary = (assetPath, content) => writeLibraryFile(out, ownFiles, assetPath, content);
  copyTree(web, out);
  for (const [assetPath, source] of Object.entries(LIBRARY_FILES)) {
    writeLibrary(assetPath, fs.readFileSync(modulePath(source)));
  }
  for (const [id, background] of Object.entries(HIGHLIGHT_STYLES)) {
    const css = fs.readFileSync(highlightStylePath(id), 'utf8');
    writeLibrary(`vendor/highlight/styles/${id}.min.css`, `pre{background:${background}}\n${css}`);
  }
  writeLibrary('vendor/marked/js-yaml+esm.js', await buildJsYamlModule());
  writeLibrary('vendor/marked/front-matter+esm.js', await buildFrontMatterModule());
  for (const [folder, packages] of Object.entries(LIBRARY_NOTES)) {
    writeLibrary(`vendor/${folder}/NOTICES.txt`, libraryNotes(packages));
  }

  if (args.manifest) fs.writeFileSync(args.manifest, manifest(listFiles(out)));
}

main().catch((error) => {
  console.error(`stage-assets: ${error.message}`);
  process.exit(1);
});
