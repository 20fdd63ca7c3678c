// window.__kelvor: the bridge as the desktop host's scripts and end-to-end
// tests reach it. Besides the bridge's own members, any bound method can be
// called by its name (`__kelvor.GetHost(id)`), answering the raw result.

import type { Bridge } from './client';

export type MethodCaller = (...args: unknown[]) => Promise<unknown>;
export type PageHandle = Bridge & { reload: () => Promise<void> } & { [method: string]: MethodCaller | unknown };

export function pageHandle(bridge: Bridge, reload: () => Promise<void>): PageHandle {
  return new Proxy(bridge, {
    get(target, prop, receiver) {
      if (prop === 'reload') return reload;
      if (prop in target) {
        const v = Reflect.get(target, prop, receiver);
        return typeof v === 'function' ? v.bind(target) : v;
      }
      // Bound methods are named in PascalCase.
      if (typeof prop === 'string' && /^[A-Z]/.test(prop)) return (...args: unknown[]) => target.call(prop, ...args);
      return undefined;
    },
  }) as PageHandle;
}
