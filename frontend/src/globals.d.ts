import type { PageHandle } from './lib/bridge/handle';
import type { EmitFunction } from './lib/bridge/desktop-transport';

declare global {
  interface Window {
    /** The page's bridge, with reload() of the page data and every bound method by name. */
    __kelvor?: PageHandle;
    /** Installed by the desktop transport; the host calls it with batches of events. */
    __kelvorEmit?: EmitFunction;
  }
}

export {};
