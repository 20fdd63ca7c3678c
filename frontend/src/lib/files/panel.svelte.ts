// The state and actions of one file browser tab: both panes, the transfer
// banner, the operation error and the split. The view draws it; dialogs and
// the editor are reached through PanelUi.

import type { FileEntry } from '../bridge/types';
import { clickSort, DEFAULT_SORT, shownEntries, sortEntries, type SortColumn, type SortOrder } from './listing';
import type { Side } from './menu';
import { archiveFolder, archiveKind, childPath, parentPath, zipTarget, type ArchiveKind } from './paths';
import type { PermissionOp } from './permissions';
import { EMPTY_SELECTION, clickSelect, contextSelect, selectedOf, type ClickKeys, type Selection } from './selection';
import type { FilesApi } from './sftp';
import { TransferRun, type Direction, type TransferStatus } from './transfer';

export interface PromptRequest {
  title: string;
  placeholder: string;
  initial?: string;
  testId: string;
}

export type ExtractResult = { keep: boolean } | { dest: string; overwrite: boolean };

/** What the panel asks of the page around it. */
export interface PanelUi {
  /** The trimmed, non-blank text, or null when cancelled. */
  prompt(req: PromptRequest): Promise<string | null>;
  confirmDelete(title: string, message: string): Promise<boolean>;
  /** A blocking message. */
  alert(text: string): Promise<void>;
  notify(text: string): void;
  extract(entry: FileEntry, kind: ArchiveKind, dest: string): Promise<ExtractResult | null>;
  permissions(entry: FileEntry, op: PermissionOp): Promise<void>;
  openEditor(entry: FileEntry): void;
}

export class PaneState {
  path = $state('');
  entries = $state.raw<FileEntry[]>([]);
  loading = $state(false);
  error = $state('');
  selection = $state.raw<Selection>(EMPTY_SELECTION);
  sort = $state.raw<SortOrder>(DEFAULT_SORT);
  showHidden = $state(false);
  /** The entries as drawn: hidden ones left out unless shown, sorted. */
  rows = $derived(sortEntries(shownEntries(this.entries, this.showHidden), this.sort));
  selected = $derived(selectedOf(this.rows, this.selection));
  /** Numbers the listings asked for: only the latest one's answer is shown. */
  request = 0;
}

const errText = (err: unknown) => (err instanceof Error ? err.message : String(err));

export const CONNECTION_LOST = 'Connection lost. The remote folder is listed again once the host is connected.';

export class FilePanel {
  local = new PaneState();
  remote = new PaneState();
  transfer = $state.raw<TransferStatus | null>(null);
  operationError = $state('');
  split = $state(50);
  #run: TransferRun | null = null;

  constructor(
    private api: FilesApi,
    private ui: PanelUi,
  ) {}

  pane(side: Side): PaneState {
    return side === 'local' ? this.local : this.remote;
  }

  /** Home folder on the left, "/" on the right; the remote side is listed whatever the local one did. */
  async open(): Promise<void> {
    let home = '';
    try {
      home = await this.api.home();
    } catch (err) {
      this.local.error = errText(err);
    }
    // A folder the user asked for meanwhile is not replaced by the first listing.
    const local = home && this.local.request === 0 ? this.list('local', home) : Promise.resolve();
    const remote = this.remote.request === 0 ? this.list('remote', '/') : Promise.resolve();
    await Promise.all([local, remote]);
  }

  async list(side: Side, path?: string): Promise<void> {
    const pane = this.pane(side);
    const target = path ?? pane.path;
    const request = ++pane.request;
    pane.loading = true;
    pane.error = '';
    try {
      const entries = await (side === 'local' ? this.api.listLocal(target) : this.api.listRemote(target));
      // A listing asked for later has taken over the pane.
      if (request !== pane.request) return;
      pane.entries = entries;
      pane.path = target;
      pane.selection = EMPTY_SELECTION;
    } catch (err) {
      if (request === pane.request) pane.error = errText(err);
    } finally {
      if (request === pane.request) pane.loading = false;
    }
  }

  /** The host's connection dropped: the remote pane says so and waits. */
  connectionLost(): void {
    this.remote.request++;
    this.remote.loading = false;
    this.remote.entries = [];
    this.remote.error = CONNECTION_LOST;
  }

  /** Connected again: the remote folder is listed anew. */
  connectionBack(): Promise<void> {
    return this.list('remote');
  }

  up(side: Side): Promise<void> {
    return this.list(side, parentPath(this.pane(side).path));
  }

  sortBy(side: Side, column: SortColumn): void {
    const pane = this.pane(side);
    pane.sort = clickSort(pane.sort, column);
  }

  click(side: Side, entry: FileEntry, keys: ClickKeys = {}): void {
    const pane = this.pane(side);
    pane.selection = clickSelect(
      pane.selection,
      pane.rows.map((r) => r.path),
      entry.path,
      keys,
    );
  }

  /** A double-click: a folder is listed, a file selected. */
  activate(side: Side, entry: FileEntry): Promise<void> {
    if (entry.isDir) return this.list(side, entry.path);
    this.pane(side).selection = { paths: new Set([entry.path]), anchor: entry.path };
    return Promise.resolve();
  }

  /** A right-click: the entry joins the selection unless it is in it. */
  contextSelect(side: Side, entry: FileEntry): void {
    const pane = this.pane(side);
    pane.selection = contextSelect(pane.selection, entry.path);
  }

  canUpload = $derived(this.transfer === null && this.local.selected.length > 0);
  canDownload = $derived(this.transfer === null && this.remote.selected.length > 0);

  /** Copies entries to the other side; the target pane is listed again at the end, also after a failure. */
  async startTransfer(direction: Direction, entries?: FileEntry[]): Promise<void> {
    const source = direction === 'upload' ? this.local : this.remote;
    const list = entries ?? source.selected;
    if (list.length === 0) return;
    const targetSide: Side = direction === 'upload' ? 'remote' : 'local';
    const run = new TransferRun(this.api.transfers, direction, list, this.pane(targetSide).path, (s) => {
      if (this.#run === run) this.transfer = s;
    });
    // A newer transfer takes the banner; an older one runs on to its end.
    this.#run = run;
    this.transfer = run.status;
    const outcome = await run.run();
    if (this.#run === run) {
      this.#run = null;
      this.transfer = null;
    }
    if (outcome.kind === 'failed') {
      await this.ui.alert(`${direction === 'upload' ? 'Upload' : 'Download'} failed: ${outcome.error}`);
    } else if (outcome.kind === 'cancelled') {
      this.ui.notify('Transfer cancelled');
    }
    await this.list(targetSide);
  }

  /** Stops the transfer the banner shows. */
  async cancelTransfer(): Promise<void> {
    await this.#run?.cancel();
  }

  async newFolder(): Promise<void> {
    const name = await this.ui.prompt({ title: 'New Folder', placeholder: 'Folder name', testId: 'new-folder' });
    if (name === null) return;
    try {
      await this.api.mkdirRemote(childPath(this.remote.path, name));
    } catch (err) {
      await this.ui.alert(`Failed: ${errText(err)}`);
    }
    await this.list('remote');
  }

  async newFile(): Promise<void> {
    const name = await this.ui.prompt({ title: 'New File', placeholder: 'File name', testId: 'new-file' });
    if (name === null) return;
    try {
      // Writing an empty file over one that exists would destroy its content.
      if (this.remote.entries.some((e) => e.name === name)) throw new Error(`"${name}" already exists`);
      await this.api.writeRemote(childPath(this.remote.path, name), '');
    } catch (err) {
      await this.ui.alert(`Failed: ${errText(err)}`);
    }
    await this.list('remote');
  }

  async rename(side: Side, entry: FileEntry): Promise<void> {
    const name = await this.ui.prompt({ title: 'Rename', placeholder: 'New name', initial: entry.name, testId: 'rename' });
    if (name === null || name === entry.name) return;
    const to = childPath(parentPath(entry.path), name);
    try {
      await (side === 'remote' ? this.api.renameRemote(entry.path, to) : this.api.renameLocal(entry.path, to));
    } catch (err) {
      await this.ui.alert(`Rename failed: ${errText(err)}`);
    }
    await this.list(side);
  }

  /** Deletes the entries after one confirmation; a remote folder with content is emptied first. */
  async remove(side: Side, entries: FileEntry[]): Promise<void> {
    if (entries.length === 0) return;
    const title = entries.length === 1 ? `Delete "${entries[0].name}"?` : `Delete ${entries.length} items?`;
    let message = '';
    let trees: Map<string, FileEntry[]> | null = null;
    if (side === 'remote' && entries.some((e) => e.isDir)) {
      try {
        trees = await this.#remoteTrees(entries);
      } catch (err) {
        await this.ui.alert(`Delete failed: ${errText(err)}`);
        return;
      }
      const inside = [...trees.values()].reduce((n, list) => n + list.length, 0);
      if (inside > 0) message = `${inside === 1 ? '1 entry' : `${inside} entries`} inside will be deleted too.`;
    }
    if (!(await this.ui.confirmDelete(title, message))) return;
    try {
      for (const e of entries) {
        if (side === 'local') await this.api.deleteLocal(e.path);
        else await this.#deleteRemote(e, trees);
      }
    } catch (err) {
      await this.ui.alert(`Delete failed: ${errText(err)}`);
    }
    await this.list(side);
  }

  /** Every remote folder under the entries with what it holds; links are never entered. */
  async #remoteTrees(entries: FileEntry[]): Promise<Map<string, FileEntry[]>> {
    const trees = new Map<string, FileEntry[]>();
    const walk = async (dir: FileEntry) => {
      const children = await this.api.listRemote(dir.path);
      trees.set(dir.path, children);
      for (const c of children) if (c.isDir) await walk(c);
    };
    for (const e of entries) if (e.isDir) await walk(e);
    return trees;
  }

  /** What a folder holds first (depth first), then the folder; a link is removed itself. */
  async #deleteRemote(entry: FileEntry, trees: Map<string, FileEntry[]> | null): Promise<void> {
    for (const child of (entry.isDir && trees?.get(entry.path)) || []) await this.#deleteRemote(child, trees);
    await this.api.deleteRemote(entry.path);
  }

  async zip(entry: FileEntry): Promise<void> {
    const archive = await this.ui.prompt({
      title: 'Zip to…',
      placeholder: 'Destination path (e.g. /home/user/archive.zip)',
      initial: zipTarget(entry.path),
      testId: 'zip',
    });
    if (archive === null) return;
    await this.#archiveAction(() => this.api.zip(entry.path, archive));
  }

  gzip(entry: FileEntry): Promise<void> {
    return this.#archiveAction(() => this.api.gzip(entry.path));
  }

  async extract(entry: FileEntry): Promise<void> {
    const kind = archiveKind(entry.name);
    if (!kind || entry.isDir) return;
    const answer = await this.ui.extract(entry, kind, archiveFolder(entry.path));
    if (!answer) return;
    await this.#archiveAction(() => {
      if ('keep' in answer) return this.api.gunzip(entry.path, answer.keep);
      return kind === 'zip' ? this.api.unzip(entry.path, answer.dest, answer.overwrite) : this.api.untar(entry.path, answer.dest, answer.overwrite);
    });
  }

  /** Archive actions: a failure shows in place of the remote list, which is then not read again. */
  async #archiveAction(action: () => Promise<void>): Promise<void> {
    this.operationError = '';
    try {
      await action();
    } catch (err) {
      this.operationError = errText(err);
      return;
    }
    await this.list('remote');
  }

  async permissions(entry: FileEntry, op: PermissionOp): Promise<void> {
    await this.ui.permissions(entry, op);
    await this.list('remote');
  }

  openInEditor(entry: FileEntry): void {
    this.ui.openEditor(entry);
  }

  setShowHidden(show: boolean): void {
    this.local.showHidden = show;
    this.remote.showHidden = show;
  }
}
