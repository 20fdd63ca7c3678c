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

// The page's own marks, in the desktop window's account of its start.
performance.mark('script');
// Dark until the settings say otherwise.
document.documentElement.classList.add('dark');

let bridge: Bridge | null = null;
let startupError = '';
try {
  bridge = createBridge();
} catch (err) {
  startupError = errorMessage(err);
}
useBridge(bridge);
// The first data calls go out before anything else is set up: the back end
// answers them while the texts are registered and the interface is built.
const preload = bridge ? startLoading() : undefined;
const languageReady = setupI18n();

// The interface is first shown in the start language. In the desktop window,
// whose back end answers from the same process at once, it is built with its
// first data in hand: laid out once, with the hosts and settings, instead of
// empty first and again a moment later. (A browser's socket may still be
// connecting: there the interface comes first and says so.)
const firstView =
  bridge?.transport.kind === 'desktop' && preload
    ? Promise.all([languageReady, preload.settings, preload.allSettings, preload.hosts])
    : languageReady;
void firstView.then(() => {
  performance.mark('first data');
  const app = mount(UiRoot, { target: document.getElementById('app')!, props: { bridge, startupError, preload } });
  // The bridge and a reload, for end-to-end tests and the desktop host's own scripts.
  window.__kelvor = bridge ? pageHandle(bridge, () => app.reload()) : undefined;
  performance.mark('first view built');
});
