import { describe, expect, it, vi } from 'vitest';
import { RemoteDocument, type DocumentApi } from './document.svelte';

function api(read: () => Promise<string>) {
  let release: (() => void) | null = null;
  const a = {
    read: vi.fn(read),
    write: vi.fn(async () => {}),
    markTab: vi.fn(),
    alert: vi.fn(async () => {}),
    /** Makes the next write wait until released. */
    holdWrite() {
      a.write.mockImplementationOnce(() => new Promise<void>((r) => (release = r)));
      return () => release?.();
    },
  } satisfies DocumentApi & Record<string, unknown>;
  return a;
}

describe('RemoteDocument', () => {
  it('loads the text; a too-large file and other failures end in their own states', async () => {
    const ok = new RemoteDocument('/a', api(async () => 'hello'));
    expect(await ok.load()).toBe(true);
    expect(ok).toMatchObject({ loading: false, initial: 'hello', tooLarge: false, error: '' });

    const big = new RemoteDocument('/big', api(async () => Promise.reject(new Error('FILE_TOO_LARGE:1048577'))));
    expect(await big.load()).toBe(false);
    expect(big).toMatchObject({ loading: false, tooLarge: true, error: '' });

    const bad = new RemoteDocument('/bin', api(async () => Promise.reject(new Error('file is not valid UTF-8 text'))));
    expect(await bad.load()).toBe(false);
    expect(bad).toMatchObject({ tooLarge: false, error: 'file is not valid UTF-8 text' });
  });

  it('saves only with unsaved changes, and clears the mark after', async () => {
    const a = api(async () => 'x');
    const doc = new RemoteDocument('/a', a);
    await doc.load();
    await doc.save(() => 'x');
    expect(a.write).not.toHaveBeenCalled();
    doc.changed();
    doc.changed();
    expect(a.markTab.mock.calls).toEqual([[true]]);
    await doc.save(() => '');
    expect(a.write).toHaveBeenCalledWith('/a', '');
    expect(doc.dirty).toBe(false);
    expect(a.markTab.mock.calls).toEqual([[true], [false]]);
  });

  it('a failed save keeps the changes and says why', async () => {
    const a = api(async () => 'x');
    a.write.mockRejectedValueOnce(new Error('open for write /a: permission denied'));
    const doc = new RemoteDocument('/a', a);
    doc.changed();
    await doc.save(() => 'y');
    expect(a.alert).toHaveBeenCalledWith('Save failed: open for write /a: permission denied');
    expect(doc.dirty).toBe(true);
    expect(doc.saving).toBe(false);
  });

  it('one save at a time; an edit made while saving keeps the mark', async () => {
    const a = api(async () => 'x');
    const doc = new RemoteDocument('/a', a);
    doc.changed();
    const release = a.holdWrite();
    const first = doc.save(() => 'one');
    expect(doc.saving).toBe(true);
    await doc.save(() => 'two');
    expect(a.write).toHaveBeenCalledTimes(1);
    doc.changed();
    release();
    await first;
    expect(doc.dirty).toBe(true);
    expect(a.markTab).not.toHaveBeenCalledWith(false);
  });
});
