import type { Bridge } from './lib/bridge';
import type { EmitFunction } from './lib/bridge/desktop-transport';

declare global {
  interface Window {
    /** The page's bridge, with reload() of the page data. */
    __kelvor?: Bridge & { reload: () => Promise<void> };
    /** Installed by the desktop transport; the host calls it with batches of events. */
    __kelvorEmit?: EmitFunction;
  }
}

export {};
