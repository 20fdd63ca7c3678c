// Every wrapper of a bound method, in one namespace: `import * as api from
// '../bridge/api'`. The wrappers live by domain in hosts.ts, terminals.ts,
// files.ts, forwards.ts, tmux.ts, settings.ts and services.ts; each is named
// like its method with a lower-case first letter, turns a null list into []
// and rejects with an Error whose message is the back end's text.

export { activeBridge, inDesktop, subscribe, subscribeBytes, unsubscribeAll, useBridge } from './core';
export { errorText } from './errors';
export * from './hosts';
export * from './terminals';
export * from './tmux';
export * from './settings';
export * from './files';
export * from './forwards';
export * from './services';
