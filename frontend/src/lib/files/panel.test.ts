import { describe, expect, it, vi } from 'vitest';
import type { FileEntry } from '../bridge/types';
import { CONNECTION_LOST, FilePanel, type PanelUi } from './panel.svelte';
import type { FilesApi } from './sftp';

const f = (path: string, isDir = false, size = 1): FileEntry => ({ name: path.split('/').pop()!, path, size, isDir, mode: isDir ? 'drwxr-xr-x' : '-rw-r--r--', modTime: '' });

function setup(remote: Record<string, FileEntry[]>, local: Record<string, FileEntry[]> = { '/home/me': [] }) {
  const calls: string[] = [];
  const rec = (name: string) => async (...args: unknown[]) => {
    calls.push(`${name} ${args.join(' ')}`.trim());
  };
  const api: FilesApi = {
    home: async () => '/home/me',
    listLocal: async (p) => {
      if (!(p in local)) throw new Error(`open ${p}: No such file or directory`);
      return local[p];
    },
    listRemote: async (p) => {
      calls.push(`list ${p}`);
      if (!(p in remote)) throw new Error(`listdir ${p}: no such file`);
      return remote[p];
    },
    mkdirRemote: rec('mkdir'),
    writeRemote: rec('write'),
    renameRemote: rec('rename'),
    deleteRemote: rec('delete'),
    renameLocal: rec('lrename'),
    deleteLocal: rec('ldelete'),
    zip: rec('zip'),
    gzip: async (p) => {
      throw new Error(`command failed: exit status 1 — gzip: ${p}: not found`);
    },
    unzip: rec('unzip'),
    gunzip: rec('gunzip'),
    untar: rec('untar'),
    transfers: {
      copy: async (d, s, t) => {
        calls.push(`${d} ${s} ${t}`);
        throw new Error('open remote file: permission denied');
      },
      cancel: async () => {},
      onProgress: () => () => {},
      list: async () => [],
      makeDir: async () => {},
      newId: () => 'id',
    },
  };
  const ui: PanelUi = {
    prompt: vi.fn(async () => null),
    confirmDelete: vi.fn(async () => true),
    alert: vi.fn(async () => {}),
    notify: vi.fn(),
    extract: vi.fn(async () => null),
    permissions: vi.fn(async () => {}),
    openEditor: vi.fn(),
  };
  return { panel: new FilePanel(api, ui), calls, ui };
}

describe('FilePanel', () => {
  it('opens on the home folder and "/"; a failed listing keeps the path and entries', async () => {
    const { panel } = setup({ '/': [f('//etc', true)] });
    await panel.open();
    expect(panel.local.path).toBe('/home/me');
    expect(panel.remote.path).toBe('/');
    await panel.list('remote', '//etc');
    expect(panel.remote.error).toBe('listdir //etc: no such file');
    expect(panel.remote.path).toBe('/');
    expect(panel.remote.entries.map((e) => e.name)).toEqual(['etc']);
    expect(panel.remote.loading).toBe(false);
  });

  it('a listing asked for later wins over an earlier one that answers last', async () => {
    const { panel } = setup({ '/': [f('//etc', true)], '/srv': [f('/srv/a')] });
    let answerRoot: () => void = () => {};
    const slowRoot = new Promise<void>((r) => (answerRoot = r));
    const api = (panel as unknown as { api: FilesApi }).api;
    const list = api.listRemote;
    api.listRemote = async (p) => {
      if (p === '/') await slowRoot;
      return list(p);
    };
    const first = panel.list('remote', '/');
    await panel.list('remote', '/srv');
    answerRoot();
    await first;
    expect(panel.remote.path).toBe('/srv');
    expect(panel.remote.entries.map((e) => e.name)).toEqual(['a']);
    expect(panel.remote.loading).toBe(false);
  });

  it('a folder asked for before the first listing is not replaced by it', async () => {
    const { panel } = setup({ '/': [], '/srv': [f('/srv/a')] });
    const opening = panel.open();
    await panel.list('remote', '/srv');
    await opening;
    expect(panel.remote.path).toBe('/srv');
  });

  it('rename: the same name calls nothing; another goes beside the entry', async () => {
    const { panel, calls, ui } = setup({ '/': [], '/srv': [] });
    await panel.list('remote', '/srv');
    vi.mocked(ui.prompt).mockResolvedValueOnce('a.txt');
    await panel.rename('remote', f('/srv/a.txt'));
    expect(calls.filter((c) => c.startsWith('rename'))).toEqual([]);
    vi.mocked(ui.prompt).mockResolvedValueOnce('b.txt');
    await panel.rename('remote', f('//a.txt'));
    expect(calls).toContain('rename //a.txt //b.txt');
  });

  it('new file never empties an existing file of that name', async () => {
    const { panel, calls, ui } = setup({ '/srv': [f('/srv/notes')] });
    await panel.list('remote', '/srv');
    vi.mocked(ui.prompt).mockResolvedValueOnce('notes').mockResolvedValueOnce('fresh');
    await panel.newFile();
    expect(ui.alert).toHaveBeenCalledWith('Failed: "notes" already exists');
    await panel.newFile();
    expect(calls.filter((c) => c.startsWith('write'))).toEqual(['write /srv/fresh']);
  });

  it('an archive failure shows in place of the list, which is not read again', async () => {
    const { panel, calls, ui } = setup({ '/srv': [f('/srv/a')] });
    await panel.list('remote', '/srv');
    calls.length = 0;
    await panel.gzip(f('/srv/a'));
    expect(panel.operationError).toMatch(/^command failed: /);
    expect(calls).toEqual([]);
    await panel.zip(f('/srv/a'));
    expect(panel.operationError).not.toBe(''); // a cancelled prompt changes nothing
    vi.mocked(ui.prompt).mockResolvedValueOnce('/tmp/a.zip');
    await panel.zip(f('/srv/a'));
    expect(panel.operationError).toBe('');
    expect(calls).toEqual(['zip /srv/a /tmp/a.zip', 'list /srv']);
  });

  it('a failed upload shows "Upload failed: " and lists the remote pane again', async () => {
    const { panel, calls, ui } = setup({ '/': [] }, { '/home/me': [f('/home/me/x.bin')] });
    await panel.open();
    panel.click('local', panel.local.rows[0]);
    expect(panel.canUpload).toBe(true);
    calls.length = 0;
    await panel.startTransfer('upload');
    expect(calls).toEqual(['upload /home/me/x.bin //x.bin', 'list /']);
    expect(ui.alert).toHaveBeenCalledWith('Upload failed: open remote file: permission denied');
    expect(panel.transfer).toBeNull();
  });

  it('deleting a remote folder names what it holds and deletes depth first', async () => {
    const { panel, calls, ui } = setup({
      '/srv': [f('/srv/site', true)],
      '/srv/site': [f('/srv/site/a'), f('/srv/site/img', true)],
      '/srv/site/img': [f('/srv/site/img/logo')],
    });
    await panel.list('remote', '/srv');
    calls.length = 0;
    await panel.remove('remote', [f('/srv/site', true)]);
    expect(ui.confirmDelete).toHaveBeenCalledWith('Delete "site"?', '3 entries inside will be deleted too.');
    expect(calls.filter((c) => c.startsWith('delete'))).toEqual([
      'delete /srv/site/a',
      'delete /srv/site/img/logo',
      'delete /srv/site/img',
      'delete /srv/site',
    ]);
  });

  it('a declined delete calls nothing', async () => {
    const { panel, calls, ui } = setup({ '/srv': [] });
    vi.mocked(ui.confirmDelete).mockResolvedValueOnce(false);
    await panel.remove('local', [f('/home/me/a')]);
    expect(ui.confirmDelete).toHaveBeenCalledWith('Delete "a"?', '');
    expect(calls).toEqual([]);
  });

  it('extract calls the tool of the archive kind', async () => {
    const { panel, calls, ui } = setup({ '/srv': [] });
    vi.mocked(ui.extract).mockResolvedValueOnce({ dest: '/srv/out', overwrite: true }).mockResolvedValueOnce({ keep: true });
    await panel.extract(f('/srv/x.tar.gz'));
    await panel.extract(f('/srv/log.gz'));
    expect(ui.extract).toHaveBeenCalledWith(expect.objectContaining({ path: '/srv/x.tar.gz' }), 'targz', '/srv');
    expect(calls.filter((c) => !c.startsWith('list'))).toEqual(['untar /srv/x.tar.gz /srv/out true', 'gunzip /srv/log.gz true']);
  });
});

describe('a lost connection', () => {
  it('empties the remote pane with a notice, and lists the same folder again once back', async () => {
    const { panel, calls } = setup({ '/': [f('/etc', true)], '/etc': [f('/etc/hosts')] });
    await panel.open();
    await panel.list('remote', '/etc');
    panel.connectionLost();
    expect(panel.remote.entries).toEqual([]);
    expect(panel.remote.error).toBe(CONNECTION_LOST);
    calls.length = 0;
    await panel.connectionBack();
    expect(calls).toEqual(['list /etc']);
    expect(panel.remote.error).toBe('');
    expect(panel.remote.entries.map((e) => e.path)).toEqual(['/etc/hosts']);
  });

  it('a listing still on its way when the connection drops does not fill the pane', async () => {
    let answer: (e: FileEntry[]) => void = () => {};
    const { panel } = setup({ '/': [] });
    (panel as any).api.listRemote = () => new Promise<FileEntry[]>((r) => (answer = r));
    const pending = panel.list('remote', '/');
    panel.connectionLost();
    answer([f('/late')]);
    await pending;
    expect(panel.remote.entries).toEqual([]);
    expect(panel.remote.error).toBe(CONNECTION_LOST);
  });
});
