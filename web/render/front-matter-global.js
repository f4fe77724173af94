// Exposes the front-matter library (a module) to the page's classic scripts.
import frontMatter from '../marked/front-matter+esm.js';

window.frontMatter = frontMatter;
