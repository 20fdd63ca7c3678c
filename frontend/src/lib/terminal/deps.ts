// What a terminal session needs of the rest of the page: the bridge's
// terminal, tmux and snippet calls, the terminal registry, the tab and host
// stores, and the theme.

import { subscribe, subscribeBytes } from '../bridge/core';
import { listSnippets } from '../bridge/settings';
import { closeTerminal, openTerminal, terminalInput, terminalResize } from '../bridge/terminals';
import { tmuxAttachSession, tmuxGetActiveWindow } from '../bridge/tmux';
import { reconnectHost } from '../hosts/connect';
import { reconnectNotes } from '../hosts/connectionLoss';
import { hostStore } from '../stores/hosts';
import { settingsStore } from '../stores/settings';
import { tabStore } from '../stores/tabs';
import { terminalRegistry } from '../stores/terminals';
import { get } from 'svelte/store';
import { createLiveTerminals } from './liveTerminals';
import { TerminalSession, type SessionDeps } from './session';
import { loadTerminalFont, XtermWidget } from './xtermWidget';
import { writeClipboard } from './clipboard';
import { confirmMultiLinePaste } from './pasteConfirm';
import { terminalPrefsFrom } from './terminalPrefs';

export function pageSessionDeps(): SessionDeps {
  return {
    openTerminal,
    tmuxAttachSession,
    terminalInput,
    terminalResize,
    closeTerminal,
    listSnippets,
    tmuxGetActiveWindow,
    subscribe,
    subscribeBytes,
    registry: terminalRegistry,
    tabExists: (id) => tabStore.snapshot().tabs.some((t) => t.id === id),
    updateTab: tabStore.updateTab,
    hostName: (id) => hostStore.find(id)?.name,
    theme: settingsStore.appTheme,
    connected: hostStore.connectedIds,
    reconnect: (hostId) => reconnectHost(hostId),
    fontSize: settingsStore.termFontSize,
    reconnectNotes,
  };
}

/** The page's terminals, kept across re-created views. */
export const liveTerminals = createLiveTerminals({
  async makeWidget(holder) {
    const fontSize = get(settingsStore.termFontSize);
    await loadTerminalFont(fontSize);
    const widget = new XtermWidget(holder, fontSize, get(settingsStore.appTheme));
    widget.attachPreferences(terminalPrefsFrom(), { confirmPaste: confirmMultiLinePaste, writeClipboard });
    return widget;
  },
  makeSession: (tab, widget, changed) => new TerminalSession(tab, widget, pageSessionDeps(), changed),
  tabExists: (id) => tabStore.snapshot().tabs.some((t) => t.id === id),
  watchTabs: (fn) => tabStore.tabs.subscribe(() => fn()),
});
