import { defineConfig, loadEnv, type Plugin } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';

// @replit/codemirror-emacs registers its key bindings in calls it marks pure
// (and the package claims no side effects), so a minified build would drop
// every binding: take those marks out of that one package.
const keepEmacsBindings: Plugin = {
  name: 'keep-emacs-bindings',
  enforce: 'pre',
  transform(code, id) {
    if (!id.includes('/@replit/codemirror-emacs/')) return null;
    return { code: code.replaceAll('/*@__PURE__*/', ''), map: null };
  },
};

// The back end serves dist/ at "/" and the desktop window loads the same
// files, all embedded in the binary (cmake/EmbedAssets.cmake takes whatever
// is in dist/): the page must never reach outside the machine for anything.
// The start script is assets/app.js and the one style sheet assets/app.css;
// the terminal view (xterm.js) is a module of its own, loaded when the first
// terminal opens; so is each catalogue but the English one, loaded when its
// language is first chosen; and the fonts are files of their own, fetched by
// the browser only for the characters a page shows: none of them slows the start.
// The interface font's Latin file, asked for while the page's script loads
// rather than after the first layout discovers it: the first view is then
// laid out once, in its own font, not first in a fallback and again.
function preloadInterfaceFont(): Plugin {
  return {
    name: 'kelvor-preload-interface-font',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(_html, ctx) {
        const font = Object.keys(ctx.bundle ?? {}).find((f) => /\/geist-latin-wght-normal[^/]*\.woff2$/.test(f));
        if (!font) return [];
        return [
          {
            tag: 'link',
            attrs: { rel: 'preload', href: `/${font}`, as: 'font', type: 'font/woff2', crossorigin: '' },
            injectTo: 'head-prepend',
          },
        ];
      },
    },
  };
}

export default defineConfig(({ mode }) => {
  // For `npm run dev`: KELVOR_BACKEND=http://127.0.0.1:PORT forwards /bridge to
  // a running `kelvorssh --serve`; open the dev server with that #token=....
  const backend = loadEnv(mode, '.', 'KELVOR_').KELVOR_BACKEND;
  return {
    base: '/',
    plugins: [keepEmacsBindings, svelte(), preloadInterfaceFont()],
    server: backend ? { proxy: { '/bridge': { target: backend, ws: true } } } : {},
    // The bridge socket's worker: a file of its own under a fixed name, which
    // index.html's start script opens before the page's script has loaded.
    worker: {
      format: 'es',
      rolldownOptions: { output: { entryFileNames: 'assets/[name].js' } },
    },
    build: {
      outDir: 'dist',
      emptyOutDir: true,
      target: 'es2022',
      cssCodeSplit: false,
      modulePreload: false,
      // Small images inline; fonts stay files.
      assetsInlineLimit: (file: string) => (/\.woff2?$/.test(file) ? false : undefined),
      rolldownOptions: {
        output: {
          entryFileNames: 'assets/app.js',
          chunkFileNames: 'assets/[name].js',
          assetFileNames: (asset) => (asset.names.some((n) => n.endsWith('.css')) ? 'assets/app.css' : 'assets/[name][extname]'),
        },
      },
    },
  };
});
