import '@fontsource-variable/geist';
import '@fontsource-variable/geist-mono';
import './app.css';

import { mount } from 'svelte';
import UiRoot from './UiRoot.svelte';
import { createBridge, type Bridge } from './lib/bridge';
import { useBridge } from './lib/bridge/core';
import { pageHandle } from './lib/bridge/handle';
import { errorMessage } from './lib/bridge/frames';
import { setupI18n } from './lib/i18n';
import { startLoading } from './lib/stores/startup';

// Dark until the settings say otherwise.
document.documentElement.classList.add('dark');
const languageReady = setupI18n();

let bridge: Bridge | null = null;
let startupError = '';
try {
  bridge = createBridge();
} catch (err) {
  startupError = errorMessage(err);
}
useBridge(bridge);
// The first data calls go out before the interface is built.
const preload = bridge ? startLoading() : undefined;

// The interface is first shown in the start language.
void languageReady.then(() => {
  const app = mount(UiRoot, { target: document.getElementById('app')!, props: { bridge, startupError, preload } });
  // The bridge and a reload, for end-to-end tests and the desktop host's own scripts.
  window.__kelvor = bridge ? pageHandle(bridge, () => app.reload()) : undefined;
});
