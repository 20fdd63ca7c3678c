import { describe, expect, it, vi } from 'vitest';
import type { Host } from '../bridge/types';
import { canExport, hostLine, initialSelection, offeredHosts, runExport } from './exportHosts';

const h = (id: string, auth_type = 'password', extra: Partial<Host> = {}) =>
  ({ id, name: id, host: `${id}.lan`, port: 22, username: 'root', auth_type, favorite: false, sort_order: 0, locked: false, tmux_auto_attach: false, ...extra }) as Host;

describe('export selection', () => {
  const all = [h('local', 'local'), h('web'), h('db'), h('cache')];
  const offered = offeredHosts(all);

  it('offers every host but the local one', () => {
    expect(offered.map((x) => x.id)).toEqual(['web', 'db', 'cache']);
  });

  it('preselects only the host it was opened for, else every host', () => {
    expect([...initialSelection(offered, ['db'])]).toEqual(['db']);
    expect([...initialSelection(offered, [])]).toEqual(['web', 'db', 'cache']);
  });

  it('deselecting all disables Export; one host or a running export decides', () => {
    expect(canExport(new Set(), false)).toBe(false);
    expect(canExport(new Set(['web']), false)).toBe(true);
    expect(canExport(new Set(['web']), true)).toBe(false);
  });

  it('writes user@address:port, 22 without a port', () => {
    expect(hostLine({ username: 'deploy', host: '10.0.0.5', port: 2222 })).toBe('deploy@10.0.0.5:2222');
    expect(hostLine({ username: 'deploy', host: 'box', port: 0 })).toBe('deploy@box:22');
  });
});

describe('runExport', () => {
  const api = () => ({ exportHosts: vi.fn(async () => null), exportHostsSealed: vi.fn(async () => null) });

  it('plain with or without secrets; sealed with a passphrase', async () => {
    const a = api();
    expect(await runExport({ ids: ['web'], includeSecrets: false, passphrase: 'ignored', confirm: '' }, a)).toBe('');
    expect(a.exportHosts).toHaveBeenCalledWith(['web'], false);
    expect(await runExport({ ids: ['web'], includeSecrets: true, passphrase: '', confirm: '' }, a)).toBe('');
    expect(a.exportHosts).toHaveBeenLastCalledWith(['web'], true);
    expect(await runExport({ ids: ['web'], includeSecrets: true, passphrase: 'pw', confirm: 'pw' }, a)).toBe('');
    expect(a.exportHostsSealed).toHaveBeenCalledWith(['web'], 'pw');
  });

  it('a passphrase typed differently twice never reaches the back end; failures come back as text', async () => {
    const a = api();
    expect(await runExport({ ids: ['web'], includeSecrets: true, passphrase: 'pw', confirm: 'pW' }, a)).toBe('Passphrases do not match');
    expect(a.exportHostsSealed).not.toHaveBeenCalled();
    a.exportHosts.mockRejectedValueOnce(new Error('no hosts selected for export'));
    expect(await runExport({ ids: ['x'], includeSecrets: false, passphrase: '', confirm: '' }, a)).toBe('no hosts selected for export');
  });
});
