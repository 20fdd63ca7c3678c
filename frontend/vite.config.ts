import { defineConfig, loadEnv } from 'vite';
import { svelte } from '@sveltejs/vite-plugin-svelte';

// The back end serves dist/ at "/" and the desktop window loads the same
// files, so the build is one page, one script and one style sheet with
// fixed names. Fonts and any other asset are inlined: the page must never
// reach outside the machine for anything.
export default defineConfig(({ mode }) => {
  // For `npm run dev`: KELVOR_BACKEND=http://127.0.0.1:PORT forwards /bridge to
  // a running `kelvorssh --serve`; open the dev server with that #token=....
  const backend = loadEnv(mode, '.', 'KELVOR_').KELVOR_BACKEND;
  return {
    base: '/',
    plugins: [svelte()],
    server: backend ? { proxy: { '/bridge': { target: backend, ws: true } } } : {},
    build: {
      outDir: 'dist',
      emptyOutDir: true,
      target: 'es2022',
      cssCodeSplit: false,
      modulePreload: false,
      assetsInlineLimit: 64 * 1024 * 1024,
      // One script by design (terminal widget, catalogues and all): no size warning.
      chunkSizeWarningLimit: 8 * 1024,
      rolldownOptions: {
        output: {
          codeSplitting: false,
          entryFileNames: 'assets/app.js',
          chunkFileNames: 'assets/app.js',
          assetFileNames: 'assets/app[extname]',
        },
      },
    },
  };
});
