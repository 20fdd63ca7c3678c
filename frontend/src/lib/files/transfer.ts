// Moving files and folders between the panes: one run copies a set of
// entries, folders recursively, file by file over the per-file bound
// methods, and reports one progress for the whole set.

import type { FileEntry, TransferProgress } from '../bridge/types';
import { childPath } from './paths';

export type Direction = 'upload' | 'download';

/** What a run needs from the back end; bridge-backed in sftp.ts, fakes in tests. */
export interface TransferPort {
  /** Copies one file; resolves when the copy has ended. */
  copy(direction: Direction, source: string, target: string, transferId: string): Promise<void>;
  cancel(transferId: string): Promise<void>;
  onProgress(transferId: string, fn: (p: TransferProgress) => void): () => void;
  /** Lists a folder of the source side. */
  list(direction: Direction, path: string): Promise<FileEntry[]>;
  /** Creates a folder (and its parents) on the target side; an existing one is no error. */
  makeDir(direction: Direction, path: string): Promise<void>;
  newId(): string;
}

export interface TransferStatus {
  /** The banner's name: the file, or the entry being copied in a set. */
  name: string;
  percent: number;
  /** Files in the whole set and how many have been copied. */
  files: number;
  filesDone: number;
  bytes: number;
  bytesDone: number;
  /** More than one file or any folder: the banner shows the counts. */
  isSet: boolean;
}

export type TransferOutcome = { kind: 'done' } | { kind: 'cancelled' } | { kind: 'failed'; error: string };

export const CANCELLED_TEXT = 'transfer cancelled';

/** A symbolic link is never followed by a folder walk (it could loop or leave the folder). */
const isLink = (e: FileEntry) => e.mode.startsWith('L');

interface Step {
  kind: 'dir' | 'file';
  source: string;
  target: string;
  name: string;
  size: number;
}

/** transferred ÷ total as a whole percentage; 0 when total is 0. */
export function percentOf(transferred: number, total: number): number {
  return total > 0 ? Math.min(100, Math.round((transferred / total) * 100)) : 0;
}

/** Most often the banner is redrawn: about 20 times a second. */
export const REDRAW_MS = 50;

export class TransferRun {
  #cancelled = false;
  #currentId: string | null = null;
  #status: TransferStatus;

  constructor(
    private port: TransferPort,
    readonly direction: Direction,
    private entries: FileEntry[],
    private targetFolder: string,
    private onStatus: (s: TransferStatus) => void,
  ) {
    const single = entries.length === 1 && !entries[0].isDir;
    this.#status = {
      name: entries.length === 1 ? entries[0].name : `${entries.length} items`,
      percent: 0,
      files: single ? 1 : 0,
      filesDone: 0,
      bytes: single ? entries[0].size : 0,
      bytesDone: 0,
      isSet: !single,
    };
  }

  get status(): TransferStatus {
    return this.#status;
  }

  get cancelled(): boolean {
    return this.#cancelled;
  }

  /** Stops the run: the file being copied is cancelled and no further one starts. */
  async cancel(): Promise<void> {
    this.#cancelled = true;
    if (this.#currentId) await this.port.cancel(this.#currentId);
  }

  async run(): Promise<TransferOutcome> {
    try {
      const steps = await this.#plan();
      if (this.#cancelled) return { kind: 'cancelled' };
      const files = steps.filter((s) => s.kind === 'file');
      this.#emit({ files: files.length, bytes: files.reduce((n, s) => n + s.size, 0) });
      for (const step of steps) {
        if (this.#cancelled) return { kind: 'cancelled' };
        if (step.kind === 'dir') await this.port.makeDir(this.direction, step.target);
        else await this.#copy(step);
      }
      return this.#cancelled ? { kind: 'cancelled' } : { kind: 'done' };
    } catch (err) {
      const error = err instanceof Error ? err.message : String(err);
      if (this.#cancelled || error === CANCELLED_TEXT) return { kind: 'cancelled' };
      return { kind: 'failed', error };
    }
  }

  #emit(change: Partial<TransferStatus>) {
    this.#status = { ...this.#status, ...change };
    this.onStatus(this.#status);
  }

  /** Folders first as they are met, each before what it holds; links are left out. */
  async #plan(): Promise<Step[]> {
    const steps: Step[] = [];
    const walk = async (entry: FileEntry, target: string) => {
      if (this.#cancelled) return;
      if (!entry.isDir) {
        steps.push({ kind: 'file', source: entry.path, target, name: entry.name, size: entry.size });
        return;
      }
      steps.push({ kind: 'dir', source: entry.path, target, name: entry.name, size: 0 });
      for (const child of await this.port.list(this.direction, entry.path)) {
        if (!isLink(child)) await walk(child, childPath(target, child.name));
      }
    };
    for (const e of this.entries) await walk(e, childPath(this.targetFolder, e.name));
    return steps;
  }

  async #copy(step: Step) {
    const id = this.port.newId();
    this.#currentId = id;
    const before = this.#status.bytesDone;
    let latest = 0;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const draw = () => {
      timer = null;
      const s = this.#status;
      const percent = s.isSet ? percentOf(before + latest, s.bytes) : percentOf(latest, step.size);
      this.#emit({ percent });
    };
    const off = this.port.onProgress(id, (p) => {
      latest = p.transferred;
      if (!this.#status.isSet) step.size = p.total;
      if (timer === null) timer = setTimeout(draw, REDRAW_MS);
    });
    this.#emit({ name: step.name });
    try {
      await this.port.copy(this.direction, step.source, step.target, id);
    } finally {
      off();
      if (timer !== null) clearTimeout(timer);
      this.#currentId = null;
    }
    const s = this.#status;
    const bytesDone = before + step.size;
    this.#emit({ filesDone: s.filesDone + 1, bytesDone, percent: s.isSet ? percentOf(bytesDone, s.bytes) : s.percent });
  }
}
