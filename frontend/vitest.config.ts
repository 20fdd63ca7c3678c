import { defineConfig } from 'vitest/config';
import { svelte } from '@sveltejs/vite-plugin-svelte';
import { svelteTesting } from '@testing-library/svelte/vite';

export default defineConfig({
  plugins: [svelte(), svelteTesting()],
  // node_modules may be a link to a folder outside this one (a shared install),
  // and the set-up files the testing plugin adds are served from there. This
  // server only ever serves the test runner.
  server: { fs: { strict: false } },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.ts'],
    setupFiles: ['src/test-setup.ts'],
    restoreMocks: true,
    // Style sheets stay empty in tests, but one read as text is the sheet itself.
    css: { include: [/\.css\?raw$/] },
  },
});
