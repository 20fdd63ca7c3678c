import '@fontsource-variable/geist';
import '@fontsource-variable/geist-mono';
import './app.css';

import { mount } from 'svelte';
import App from './App.svelte';
import { createBridge, type Bridge } from './lib/bridge';
import { errorMessage } from './lib/bridge/frames';
import { setupI18n } from './lib/i18n';

setupI18n();

let bridge: Bridge | null = null;
let startupError = '';
try {
  bridge = createBridge();
} catch (err) {
  startupError = errorMessage(err);
}

const app = mount(App, { target: document.getElementById('app')!, props: { bridge, startupError } });

// The bridge and a reload, for end-to-end tests and the desktop host's own scripts.
window.__kelvor = bridge ? Object.assign(bridge, { reload: () => app.reload() }) : undefined;
