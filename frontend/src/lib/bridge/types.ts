// Shapes that cross the bridge between the page and the back end.

export type AuthType = 'password' | 'key' | 'cert' | 'agent' | 'local';

/** A host as the page sends it to SaveHost. Keys the back end does not get read as empty, 0 or false. */
export interface HostConfig {
  /** Empty or missing: the back end creates a new host and returns its id. */
  id?: string;
  name: string;
  host: string;
  /** 0 or missing means 22. */
  port?: number;
  username?: string;
  auth_type: AuthType;
  password?: string;
  key_file?: string;
  key_passphrase?: string;
  cert_file?: string;
  jump_host_id?: string;
  color?: string;
  group?: string;
  favorite?: boolean;
  sort_order?: number;
  locked?: boolean;
  tmux_auto_attach?: boolean;
  tmux_session_name?: string;
  /** A connection that drops by itself is dialled again with back-off. */
  auto_reconnect?: boolean;
}

/** A stored host. Optional texts that are empty are left out by the back end. */
export interface Host extends HostConfig {
  id: string;
  port: number;
  username: string;
  favorite: boolean;
  sort_order: number;
  locked: boolean;
  tmux_auto_attach: boolean;
  /** RFC 3339. */
  created_at?: string;
  /** RFC 3339. */
  updated_at?: string;
}

export interface Snippet {
  id?: string;
  trigger: string;
  command: string;
  description?: string;
  /** RFC 3339. */
  created_at?: string;
}

/** One entry of a remote or local folder listing. */
export interface FileEntry {
  name: string;
  path: string;
  size: number;
  mode: string;
  isDir: boolean;
  modTime: string;
}

/** A stored port-forward definition (also the config of a running one). */
export interface ForwardConfig {
  /** Empty or missing: SaveForward creates a new definition. */
  id?: string;
  host_id: string;
  label?: string;
  direction: 'local' | 'remote';
  local_host?: string;
  local_port: number;
  remote_host: string;
  remote_port: number;
  auto_start: boolean;
}

/** One running forward of ListActiveForwards. */
export interface ActiveForward {
  fwd_id: string;
  config: ForwardConfig;
}

/** One running forward's counters (ForwardStats). */
export interface ForwardStats {
  fwd_id: string;
  /** Carried connections open now. */
  connections: number;
  /** Bytes read from local sockets and sent toward the server side. */
  bytes_out: number;
  /** Bytes that came from the server side for local sockets. */
  bytes_in: number;
}

/** Argument of a "transfer:progress:<id>" event. */
export interface TransferProgress {
  transferred: number;
  total: number;
}

export interface TmuxSession {
  name: string;
  windows?: number;
  /** Unix seconds; 0 when tmux did not say. */
  created?: number;
  attached?: boolean;
  [key: string]: unknown;
}

/** Answer of TmuxGetActiveWindow. */
export interface TmuxActiveWindow {
  session: string;
  window: string;
}

/** Answer of GetVersionInfo and CheckForUpdate. */
export interface VersionInfo {
  updateAvailable?: boolean;
  [key: string]: unknown;
}

export type JsonObject = Record<string, unknown>;

/** Argument of the "dialog:request" event: the back end needs a path from the user. */
export interface DialogRequest {
  requestId: string;
  /** For instance "open", "save" or "directory". */
  kind: string;
  title?: string;
  defaultName?: string;
  filters?: unknown;
}

// Wire frames.
export interface CallFrame {
  id: number;
  method: string;
  args: unknown[];
}

export interface AnswerFrame {
  id?: number;
  result?: unknown;
  error?: string;
}

export interface EventFrame {
  event: string;
  args?: unknown[];
}

/**
 * Delivers one back-end event to the page's listeners. When a listener has
 * work still going on for it (a terminal widget taking in output), the
 * promise settles once that work is done, so a transport can hold the
 * stream back for a page that falls behind.
 */
export type EventSink = (event: string, args: unknown[]) => Promise<void> | void;

/** Carries calls to the back end and events back. */
export interface Transport {
  readonly kind: 'websocket' | 'desktop';
  call(method: string, args: unknown[]): Promise<unknown>;
  close(): void;
}

/** What ImportSSHConfig did. */
export interface SSHConfigImport {
  imported: number;
  /** One text per entry or line not imported: "FILE:LINE: what: why". */
  skipped: string[];
}
