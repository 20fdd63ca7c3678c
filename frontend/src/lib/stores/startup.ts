// The data the page loads when it starts: the
// host list, the settings map, and all settings once more for the font size.

import { ignoring } from '../bridge/errors';
import { getAllSettings } from '../bridge/settings';
import { hostStore } from './hosts';
import { settingsStore } from './settings';

export interface StartupLoad {
  /** The host store's load(); it records its own failure. */
  hosts: Promise<void>;
  /** The settings store's load(); a failure leaves the defaults. */
  settings: Promise<void>;
  /** GetAllSettings read once more; a failure counts as no settings. */
  allSettings: Promise<Record<string, string>>;
}

/**
 * Starts the three loads at once. main.ts calls it before the interface is
 * built, so that the calls are on their way (over the socket the page opened
 * early) while the components are created.
 */
export function startLoading(): StartupLoad {
  const hosts = hostStore.load();
  // Not waited for: the page is ready with its host list.
  void hosts.then(() => hostStore.markConnected());
  return {
    hosts,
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
