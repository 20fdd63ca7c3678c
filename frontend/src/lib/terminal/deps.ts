// What a terminal session needs of the rest of the page: the bridge's
// terminal, tmux and snippet calls, the terminal registry, the tab and host
// stores, and the theme.

import { subscribe, subscribeBytes } from '../bridge/core';
import { listSnippets } from '../bridge/settings';
import { closeTerminal, openTerminal, terminalInput, terminalResize } from '../bridge/terminals';
import { tmuxAttachSession, tmuxGetActiveWindow } from '../bridge/tmux';
import { reconnectHost } from '../hosts/connect';
import { hostStore } from '../stores/hosts';
import { settingsStore } from '../stores/settings';
import { tabStore } from '../stores/tabs';
import { terminalRegistry } from '../stores/terminals';
import type { SessionDeps } from './session';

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
  };
}
