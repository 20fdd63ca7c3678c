// The data the page loads when it starts: the
// host list, the settings map, and all settings once more for the font size.

import { get } from 'svelte/store';
import { ignoring } from '../bridge/errors';
import { getAllSettings } from '../bridge/settings';
import { tmuxAvailable } from '../bridge/tmux';
import { hostStore, type HostStore } from './hosts';
import { settingsStore } from './settings';
import { tmuxStore } from './tmux';

export interface StartupLoad {
  /** The host store's load(); it records its own failure. */
  hosts: Promise<void>;
  /** The settings store's load(); a failure leaves the defaults. */
  settings: Promise<void>;
  /** GetAllSettings read once more; a failure counts as no settings. */
  allSettings: Promise<Record<string, string>>;
  /** After the host list: the connections already open, and whether each host has tmux. */
  connections: Promise<void>;
}

export interface ResumeDeps {
  hosts: Pick<HostStore, 'markConnected' | 'connectedIds'>;
  tmux: Pick<typeof tmuxStore, 'setAvailable'>;
  tmuxAvailable(hostId: string): Promise<boolean>;
}

/**
 * A page that starts while connections are open (reloaded, or opened again
 * in a browser) marks those hosts connected and asks each whether it has
 * tmux, as a fresh connect does, so their tmux menu items come back.
 */
export async function resumeConnections(deps: ResumeDeps = { hosts: hostStore, tmux: tmuxStore, tmuxAvailable }): Promise<void> {
  await deps.hosts.markConnected();
  await Promise.all(
    [...get(deps.hosts.connectedIds)].map((id) =>
      deps.tmuxAvailable(id).then(
        (flag) => deps.tmux.setAvailable(id, flag),
        ignoring(`ask whether tmux is installed on host ${id}`),
      ),
    ),
  );
}

/**
 * Starts the three loads at once. main.ts calls it before the interface is
 * built, so that the calls are on their way (over the socket the page opened
 * early) while the components are created.
 */
export function startLoading(): StartupLoad {
  const hosts = hostStore.load();
  // Not waited for: the page is ready with its host list.
  const connections = hosts.then(() => resumeConnections());
  return {
    hosts,
    connections,
    settings: settingsStore.load(),
    allSettings: getAllSettings().then(
      (m) => m ?? {},
      (err) => {
        ignoring('read the settings')(err);
        return {};
      },
    ),
  };
}
