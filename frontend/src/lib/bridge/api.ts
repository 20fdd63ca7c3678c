// The page's calls to the back end: one wrapper per bound method, named like
// the method with a lower-case first letter. Components call only these.
// Every failure rejects with an Error whose message is the back end's text;
// `errorText` turns any rejection into the text the user sees.

import type { Bridge } from './client';
import { errorMessage } from './frames';
import type { Listener } from './events';
import type { FileEntry, Host, HostConfig, JsonObject, Snippet, TmuxActiveWindow, TmuxSession, VersionInfo } from './types';

let current: Bridge | null = null;

/** Routes every wrapper through this bridge (at start, and in tests). */
export function useBridge(bridge: Bridge | null): void {
  current = bridge;
}

export function activeBridge(): Bridge | null {
  return current;
}

function call<T>(method: string, ...args: unknown[]): Promise<T> {
  if (!current) return Promise.reject(new Error('bridge: not connected to the back end'));
  return current.call<T>(method, ...args);
}

async function list<T>(method: string, ...args: unknown[]): Promise<T[]> {
  return (await call<T[] | null>(method, ...args)) ?? [];
}

async function none(method: string, ...args: unknown[]): Promise<void> {
  await call(method, ...args);
}

/** The text to show for a failed call: its `message` when it has one, else the value as text. */
export function errorText(err: unknown): string {
  if (err !== null && typeof err === 'object' && 'message' in err && typeof err.message === 'string') {
    return err.message;
  }
  return typeof err === 'string' ? err : errorMessage(err);
}

/** Calls fn on every later emission of the event; returns the function that removes this one callback. */
export function subscribe(event: string, fn: Listener): () => void {
  return current ? current.subscribe(event, fn) : () => {};
}

/** As subscribe, but a terminal's output may come as UTF-8 bytes (Uint8Array) as well as text. */
export function subscribeBytes(event: string, fn: Listener): () => void {
  return current ? current.subscribeBytes(event, fn) : () => {};
}

/** Removes every callback registered for the event. */
export function unsubscribeAll(event: string): void {
  current?.unsubscribeAll(event);
}

// Hosts and connections.
export const listHosts = () => list<Host>('ListHosts');
export const saveHost = (host: HostConfig) => call<string>('SaveHost', host);
export const deleteHost = (id: string) => none('DeleteHost', id);
export const connect = (hostId: string) => none('Connect', hostId);
export const disconnect = (hostId: string) => none('Disconnect', hostId);
export const isConnected = async (hostId: string) => (await call<boolean | null>('IsConnected', hostId)) === true;
export const trustHost = (host: string, port: number) => none('TrustHost', host, port);
export const testConnection = (host: HostConfig) => none('TestConnection', host);
export const browseKeyFile = async () => (await call<string | null>('BrowseKeyFile')) ?? '';
export const importHosts = async () => (await call<number | null>('ImportHosts')) ?? 0;
export const exportHosts = (ids: string[], includeSecrets: boolean) => call<unknown>('ExportHosts', ids, includeSecrets);

// Terminals.
export const openTerminal = (hostId: string, cols: number, rows: number) => call<string>('OpenTerminal', hostId, cols, rows);
export const terminalInput = (terminalId: string, text: string) => none('TerminalInput', terminalId, text);
export const terminalResize = (terminalId: string, cols: number, rows: number) =>
  none('TerminalResize', terminalId, cols, rows);
export const closeTerminal = (terminalId: string) => none('CloseTerminal', terminalId);

// tmux.
export const tmuxAvailable = async (hostId: string) => (await call<boolean | null>('TmuxAvailable', hostId)) === true;
export const tmuxListSessions = (hostId: string) => list<TmuxSession>('TmuxListSessions', hostId);
export const tmuxNewSession = (hostId: string, name: string) => none('TmuxNewSession', hostId, name);
export const tmuxKillSession = (hostId: string, name: string) => none('TmuxKillSession', hostId, name);
export const tmuxRenameSession = (hostId: string, from: string, to: string) => none('TmuxRenameSession', hostId, from, to);
export const tmuxAttachSession = (hostId: string, session: string, cols: number, rows: number) =>
  call<string>('TmuxAttachSession', hostId, session, cols, rows);
export const tmuxSplitWindow = (hostId: string, session: string) => none('TmuxSplitWindow', hostId, session);
export const tmuxGetActiveWindow = (hostId: string, session: string) =>
  call<TmuxActiveWindow | null>('TmuxGetActiveWindow', hostId, session);

// Settings and snippets.
export const getAllSettings = async () => (await call<Record<string, string> | null>('GetAllSettings')) ?? {};
export const setSetting = (key: string, value: string) => none('SetSetting', key, value);
export const listSnippets = () => list<Snippet>('ListSnippets');
export const saveSnippet = (snippet: Snippet) => call<unknown>('SaveSnippet', snippet);
export const deleteSnippet = (id: string) => none('DeleteSnippet', id);

// Application services.
export const setSecurePassword = (password: string) => none('SetSecurePassword', password);
export const verifySecurePassword = async (password: string) =>
  (await call<boolean | null>('VerifySecurePassword', password)) === true;
export const setKelvorDBIntegration = (enabled: boolean) => none('SetKelvorDBIntegration', enabled);
export const getVersionInfo = () => call<VersionInfo | null>('GetVersionInfo');
export const checkForUpdate = () => call<VersionInfo | null>('CheckForUpdate');
export const getAppEnvironment = () => call<JsonObject | null>('GetAppEnvironment');
export const reportIssue = (report: JsonObject) => call<unknown>('ReportIssue', report);

// Local files and the page's answers to native dialogs in browser mode.
export const localGetHome = async () => (await call<string | null>('LocalGetHome')) ?? '';
export const localListDir = (path: string) => list<FileEntry>('LocalListDir', path);
export const dialogResponse = (requestId: string, path: string) => none('DialogResponse', requestId, path);

// The desktop window (unknown methods in browser mode, where callers ignore the failure).
export const windowIsFullscreen = async () => (await call<boolean | null>('WindowIsFullscreen')) === true;
export const windowToggleMaximise = () => none('WindowToggleMaximise');
export const windowStartDrag = () => none('WindowStartDrag');
export const browserOpenURL = (url: string) => none('BrowserOpenURL', url);

/** True inside the desktop window, false in a browser. */
export function inDesktop(): boolean {
  return current?.transport.kind === 'desktop';
}

/** Opens a web address in the system browser (desktop) or a new browser window. */
export function openExternal(url: string): void {
  if (inDesktop()) browserOpenURL(url).catch(() => {});
  else window.open(url, '_blank', 'noopener');
}
