// The one interface the page uses to talk to the back end, whichever
// transport carries the calls.

import { DesktopTransport, findDesktopHandler, type DesktopHost } from './desktop-transport';
import { EventHub, type Listener } from './events';
import type { DialogRequest, EventSink, Host, HostConfig, JsonObject, Snippet, Transport } from './types';
import {
  adoptEarlySocket,
  bridgeUrl,
  readToken,
  WebSocketTransport,
  type ConnectionState,
  type SocketFactory,
  type SocketLike,
} from './ws-transport';
import { WorkerSocket, workersUsable, type WorkerLike } from './worker-socket';

export type { ConnectionState };

export interface TransportHooks {
  emit: EventSink;
  setState: (state: ConnectionState) => void;
}

export class Bridge {
  readonly transport: Transport;
  private readonly hub = new EventHub();
  private readonly stateListeners = new Set<(state: ConnectionState) => void>();
  private currentState: ConnectionState = 'connecting';

  constructor(makeTransport: (hooks: TransportHooks) => Transport) {
    this.transport = makeTransport({
      emit: (event, args) => this.hub.emit(event, args),
      setState: (state) => {
        this.currentState = state;
        for (const fn of [...this.stateListeners]) fn(state);
      },
    });
  }

  /** Calls a back-end method by name; rejects with an Error carrying the back end's error text. */
  call<T = unknown>(method: string, ...args: unknown[]): Promise<T> {
    return this.transport.call(method, args) as Promise<T>;
  }

  /** Listens to a back-end event; returns the function that stops listening. */
  subscribe(event: string, fn: Listener): () => void {
    return this.hub.subscribe(event, fn);
  }

  /** As subscribe, but a terminal's output may come as UTF-8 bytes (Uint8Array) as well as text. */
  subscribeBytes(event: string, fn: Listener): () => void {
    return this.hub.subscribeBytes(event, fn);
  }

  unsubscribeAll(event: string): void {
    this.hub.unsubscribeAll(event);
  }

  get connectionState(): ConnectionState {
    return this.currentState;
  }

  /** Follows the connection state, starting with the current one. */
  onConnectionState(fn: (state: ConnectionState) => void): () => void {
    this.stateListeners.add(fn);
    fn(this.currentState);
    return () => this.stateListeners.delete(fn);
  }

  close(): void {
    this.transport.close();
  }

  // Hosts. Lists that hold nothing may come back as null; they are returned as [].

  async ListHosts(): Promise<Host[]> {
    return (await this.call<Host[] | null>('ListHosts')) ?? [];
  }

  GetHost(id: string): Promise<Host> {
    return this.call<Host>('GetHost', id);
  }

  /** Creates (empty id) or replaces a host; resolves with its id. */
  SaveHost(cfg: HostConfig): Promise<string> {
    return this.call<string>('SaveHost', cfg);
  }

  async DeleteHost(id: string): Promise<void> {
    await this.call('DeleteHost', id);
  }

  /** Writes the chosen hosts to a file the back end asks the user for. */
  ExportHosts(ids: string[], includeSecrets: boolean): Promise<unknown> {
    return this.call('ExportHosts', ids, includeSecrets);
  }

  /** Reads hosts from a file the back end asks the user for; resolves with how many were added. */
  ImportHosts(): Promise<number> {
    return this.call<number>('ImportHosts');
  }

  // Settings.

  async GetSetting(key: string): Promise<string> {
    return (await this.call<string | null>('GetSetting', key)) ?? '';
  }

  async SetSetting(key: string, value: string): Promise<void> {
    await this.call('SetSetting', key, value);
  }

  async GetAllSettings(): Promise<Record<string, string>> {
    return (await this.call<Record<string, string> | null>('GetAllSettings')) ?? {};
  }

  // Snippets.

  SaveSnippet(snippet: Snippet): Promise<unknown> {
    return this.call('SaveSnippet', snippet);
  }

  async ListSnippets(): Promise<Snippet[]> {
    return (await this.call<Snippet[] | null>('ListSnippets')) ?? [];
  }

  async DeleteSnippet(id: string): Promise<void> {
    await this.call('DeleteSnippet', id);
  }

  // Application.

  async SetKelvorDBIntegration(enabled: boolean): Promise<void> {
    await this.call('SetKelvorDBIntegration', enabled);
  }

  async SetSecurePassword(password: string): Promise<void> {
    await this.call('SetSecurePassword', password);
  }

  async VerifySecurePassword(password: string): Promise<boolean> {
    return (await this.call<boolean | null>('VerifySecurePassword', password)) === true;
  }

  CheckForUpdate(): Promise<JsonObject | null> {
    return this.call<JsonObject | null>('CheckForUpdate');
  }

  GetVersionInfo(): Promise<JsonObject | null> {
    return this.call<JsonObject | null>('GetVersionInfo');
  }

  GetAppEnvironment(): Promise<JsonObject | null> {
    return this.call<JsonObject | null>('GetAppEnvironment');
  }

  ReportIssue(req: JsonObject): Promise<unknown> {
    return this.call('ReportIssue', req);
  }

  /** Answers a "dialog:request" event; an empty path means the user cancelled. */
  async DialogResponse(requestId: string, path: string): Promise<void> {
    await this.call('DialogResponse', requestId, path);
  }

  /** Listens to "dialog:request". */
  onDialogRequest(fn: (req: DialogRequest) => void): () => void {
    return this.subscribe('dialog:request', fn);
  }
}

export interface CreateBridgeOptions {
  /** The window to look in for the desktop host and the page address. */
  win?: Window;
  /** WebSocket maker, for tests. */
  createSocket?: SocketFactory;
}

/**
 * The bridge for where the page runs: the desktop window's message handler
 * when there is one, else a WebSocket back to the server that served the page,
 * authorised by the token in the page address ("#token=...").
 */
export function createBridge(options: CreateBridgeOptions = {}): Bridge {
  const win = options.win ?? window;
  const handler = findDesktopHandler(win);
  if (handler) {
    return new Bridge(({ emit, setState }) => {
      const transport = new DesktopTransport(handler, emit, win as unknown as DesktopHost);
      setState('open');
      return transport;
    });
  }
  const token = readToken(win.location.hash);
  if (!token) {
    throw new Error('The page address has no access token (#token=...). Open the address the back end printed.');
  }
  const url = bridgeUrl(win.location, token);
  const createSocket = adoptEarlySocket(
    win as unknown as { __kelvorEarlySocket?: unknown },
    options.createSocket ?? openSocket,
  );
  return new Bridge(({ emit, setState }) => new WebSocketTransport({ url, onEvent: emit, onStateChange: setState, createSocket }));
}

// The bridge socket runs in a worker where the browser has workers (see
// socket-worker.ts), otherwise on the page.
function openSocket(url: string): SocketLike {
  if (workersUsable()) {
    try {
      return WorkerSocket.open(url, () => new Worker(new URL('./socket-worker.ts', import.meta.url), { type: 'module' }) as unknown as WorkerLike);
    } catch {
      // A plain socket below.
    }
  }
  return new WebSocket(url) as unknown as SocketLike;
}
