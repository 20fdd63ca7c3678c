import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FileEntry, TransferProgress } from '../bridge/types';
import { TransferRun, percentOf, type Direction, type TransferPort, type TransferStatus } from './transfer';

const file = (path: string, size: number): FileEntry => ({ name: path.split('/').pop()!, path, size, isDir: false, mode: '-rw-r--r--', modTime: '' });
const dir = (path: string): FileEntry => ({ ...file(path, 4096), isDir: true, mode: 'drwxr-xr-x' });
const link = (path: string): FileEntry => ({ ...file(path, 7), mode: 'Lrwxrwxrwx' });

/** A source side as a map of folder → entries; copies are recorded and finish when told. */
class FakePort implements TransferPort {
  calls: string[] = [];
  listeners = new Map<string, (p: TransferProgress) => void>();
  pending = new Map<string, { resolve: () => void; reject: (e: Error) => void }>();
  ids = 0;
  constructor(private tree: Record<string, FileEntry[]>) {}
  copy(direction: Direction, source: string, target: string, id: string) {
    this.calls.push(`${direction} ${source} -> ${target}`);
    return new Promise<void>((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }
  async cancel(id: string) {
    this.calls.push(`cancel ${id}`);
    this.pending.get(id)?.reject(new Error('transfer cancelled'));
  }
  onProgress(id: string, fn: (p: TransferProgress) => void) {
    this.listeners.set(id, fn);
    return () => this.listeners.delete(id);
  }
  async list(_d: Direction, path: string) {
    return this.tree[path] ?? [];
  }
  async makeDir(_d: Direction, path: string) {
    this.calls.push(`mkdir ${path}`);
  }
  newId() {
    return `t${++this.ids}`;
  }
  /** Lets the copy of transfer id end (after its progress events). */
  async finish(id: string, events: TransferProgress[] = [], error?: string) {
    await vi.waitFor(() => expect(this.pending.has(id)).toBe(true));
    for (const e of events) this.listeners.get(id)?.(e);
    vi.advanceTimersByTime(100);
    const p = this.pending.get(id)!;
    if (error) p.reject(new Error(error));
    else p.resolve();
  }
}

describe('TransferRun', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('copies one file to the target folder and reports its percentage', async () => {
    const port = new FakePort({});
    const seen: TransferStatus[] = [];
    const run = new TransferRun(port, 'upload', [file('/home/me/a.bin', 1000)], '/srv', (s) => seen.push(s));
    const done = run.run();
    await port.finish('t1', [
      { transferred: 250, total: 1000 },
      { transferred: 996, total: 1000 },
    ]);
    expect(await done).toEqual({ kind: 'done' });
    expect(port.calls).toEqual(['upload /home/me/a.bin -> /srv/a.bin']);
    expect(seen.map((s) => s.percent)).toContain(100);
    expect(seen.at(-1)).toMatchObject({ name: 'a.bin', files: 1, filesDone: 1, isSet: false });
    expect(port.listeners.size).toBe(0);
  });

  it('walks folders: each folder made before its files, links left out, one progress for the set', async () => {
    const port = new FakePort({
      '/l/site': [file('/l/site/index.html', 300), dir('/l/site/img'), link('/l/site/current')],
      '/l/site/img': [file('/l/site/img/logo.png', 700)],
    });
    const seen: TransferStatus[] = [];
    const run = new TransferRun(port, 'upload', [dir('/l/site'), file('/l/notes.txt', 1000)], '//', (s) => seen.push(s));
    const done = run.run();
    await port.finish('t1', [{ transferred: 300, total: 300 }]);
    await port.finish('t2', [{ transferred: 350, total: 700 }]);
    expect(seen.map((s) => s.percent)).toContain(33); // (300 + 350) of 2000
    await port.finish('t3');
    expect(await done).toEqual({ kind: 'done' });
    expect(port.calls).toEqual([
      'mkdir ///site',
      'upload /l/site/index.html -> ///site/index.html',
      'mkdir ///site/img',
      'upload /l/site/img/logo.png -> ///site/img/logo.png',
      'upload /l/notes.txt -> ///notes.txt',
    ]);
    expect(seen.at(-1)).toMatchObject({ files: 3, filesDone: 3, bytes: 2000, bytesDone: 2000, percent: 100, isSet: true, name: 'notes.txt' });
  });

  it('cancel stops the running copy and starts no further one', async () => {
    const port = new FakePort({ '/r/d': [file('/r/d/1', 10), file('/r/d/2', 10)] });
    const run = new TransferRun(port, 'download', [dir('/r/d')], '/home/me', () => {});
    const done = run.run();
    await vi.waitFor(() => expect(port.pending.has('t1')).toBe(true));
    await run.cancel();
    expect(await done).toEqual({ kind: 'cancelled' });
    expect(port.calls).toEqual(['mkdir /home/me/d', 'download /r/d/1 -> /home/me/d/1', 'cancel t1']);
  });

  it('a failed copy ends the run with its error', async () => {
    const port = new FakePort({});
    const run = new TransferRun(port, 'download', [file('/r/x', 5), file('/r/y', 5)], '/l', () => {});
    const done = run.run();
    await port.finish('t1', [], 'open remote file: permission denied');
    expect(await done).toEqual({ kind: 'failed', error: 'open remote file: permission denied' });
    expect(port.calls).toHaveLength(1);
  });

  it('an empty file stays at 0 % until it ends', async () => {
    const port = new FakePort({});
    const seen: number[] = [];
    const run = new TransferRun(port, 'upload', [file('/l/empty', 0)], '/r', (s) => seen.push(s.percent));
    const done = run.run();
    await port.finish('t1');
    await done;
    expect(seen.every((p) => p === 0)).toBe(true);
  });
});

describe('percentOf', () => {
  it.each([
    [0, 0, 0],
    [5, 0, 0],
    [1, 3, 33],
    [2, 3, 67],
    [3, 3, 100],
  ])('%d of %d is %d %%', (a, b, p) => expect(percentOf(a, b)).toBe(p));
});
