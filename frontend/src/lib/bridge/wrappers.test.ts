import { afterEach, describe, expect, it } from 'vitest';
import * as api from './api';
import { Bridge } from './client';
import { MemoryTransport } from './testing';

function use(handlers: Record<string, (...args: any[]) => unknown>) {
  const transport = new MemoryTransport(handlers);
  api.useBridge(new Bridge(() => transport));
  return transport;
}

afterEach(() => api.useBridge(null));

const host = { name: 'box', host: 'box.lan', port: 22, auth_type: 'key' as const };
const fwd = { host_id: 'h1', direction: 'local' as const, local_port: 8080, remote_host: 'db', remote_port: 5432, auto_start: false };

describe('bridge wrappers', () => {
  it.each([
    ['ListHosts', () => api.listHosts(), []],
    ['GetHost', () => api.getHost('h1'), ['h1']],
    ['SaveHost', () => api.saveHost(host), [host]],
    ['DeleteHost', () => api.deleteHost('h1'), ['h1']],
    ['Connect', () => api.connect('h1'), ['h1']],
    ['Disconnect', () => api.disconnect('h1'), ['h1']],
    ['IsConnected', () => api.isConnected('h1'), ['h1']],
    ['TestConnection', () => api.testConnection(host), [host]],
    ['GetHostFingerprint', () => api.getHostFingerprint('box.lan', 2222), ['box.lan', 2222]],
    ['TrustHost', () => api.trustHost('box.lan', 2222), ['box.lan', 2222]],
    ['ReplaceHostKey', () => api.replaceHostKey('box.lan', 2222), ['box.lan', 2222]],
    ['ExportHosts', () => api.exportHosts(['a', 'b'], true), [['a', 'b'], true]],
    ['ImportHosts', () => api.importHosts(), []],
    ['ExportHostsSealed', () => api.exportHostsSealed(['a'], 'pw'), [['a'], 'pw']],
    ['ImportSealedHosts', () => api.importSealedHosts('pw'), ['pw']],
    ['ImportSSHConfig', () => api.importSSHConfig(), []],
    ['OpenTerminal', () => api.openTerminal('h1', 80, 24), ['h1', 80, 24]],
    ['TerminalInput', () => api.terminalInput('t1', 'ls\r'), ['t1', 'ls\r']],
    ['TerminalResize', () => api.terminalResize('t1', 100, 30), ['t1', 100, 30]],
    ['CloseTerminal', () => api.closeTerminal('t1'), ['t1']],
    ['TmuxAvailable', () => api.tmuxAvailable('h1'), ['h1']],
    ['TmuxListSessions', () => api.tmuxListSessions('h1'), ['h1']],
    ['TmuxNewSession', () => api.tmuxNewSession('h1', 'main'), ['h1', 'main']],
    ['TmuxKillSession', () => api.tmuxKillSession('h1', 'main'), ['h1', 'main']],
    ['TmuxRenameSession', () => api.tmuxRenameSession('h1', 'a', 'b'), ['h1', 'a', 'b']],
    ['TmuxAttachSession', () => api.tmuxAttachSession('h1', 'main', 80, 24), ['h1', 'main', 80, 24]],
    ['TmuxSplitWindow', () => api.tmuxSplitWindow('h1', 'main'), ['h1', 'main']],
    ['TmuxGetActiveWindow', () => api.tmuxGetActiveWindow('h1', 'main'), ['h1', 'main']],
    ['GetSetting', () => api.getSetting('theme'), ['theme']],
    ['SetSetting', () => api.setSetting('theme', 'light'), ['theme', 'light']],
    ['GetAllSettings', () => api.getAllSettings(), []],
    ['SaveSnippet', () => api.saveSnippet({ trigger: 'up', command: 'uptime' }), [{ trigger: 'up', command: 'uptime' }]],
    ['ListSnippets', () => api.listSnippets(), []],
    ['DeleteSnippet', () => api.deleteSnippet('s1'), ['s1']],
    ['ExportSnippets', () => api.exportSnippets(), []],
    ['ImportSnippets', () => api.importSnippets(), []],
    ['SFTPListDir', () => api.sftpListDir('h1', '/etc'), ['h1', '/etc']],
    ['SFTPReadFile', () => api.sftpReadFile('h1', '/etc/hosts'), ['h1', '/etc/hosts']],
    ['SFTPWriteFile', () => api.sftpWriteFile('h1', '/tmp/a', 'text'), ['h1', '/tmp/a', 'text']],
    ['SFTPMkDir', () => api.sftpMkDir('h1', '/tmp/d'), ['h1', '/tmp/d']],
    ['SFTPDelete', () => api.sftpDelete('h1', '/tmp/d'), ['h1', '/tmp/d']],
    ['SFTPRename', () => api.sftpRename('h1', '/tmp/a', '/tmp/b'), ['h1', '/tmp/a', '/tmp/b']],
    ['SFTPUpload', () => api.sftpUpload('h1', '/home/me/a', '/tmp/a', 'x1'), ['h1', '/home/me/a', '/tmp/a', 'x1']],
    ['SFTPDownload', () => api.sftpDownload('h1', '/tmp/a', '/home/me/a', 'x2'), ['h1', '/tmp/a', '/home/me/a', 'x2']],
    ['SFTPCancelTransfer', () => api.sftpCancelTransfer('x1'), ['x1']],
    ['SFTPChmod', () => api.sftpChmod('h1', '/tmp/a', 0o644, true, 'files'), ['h1', '/tmp/a', 0o644, true, 'files']],
    ['SFTPChown', () => api.sftpChown('h1', '/tmp/a', 1000, 100, false, 'all'), ['h1', '/tmp/a', 1000, 100, false, 'all']],
    ['SFTPZip', () => api.sftpZip('h1', '/tmp/d', '/tmp/d.zip'), ['h1', '/tmp/d', '/tmp/d.zip']],
    ['SFTPGzip', () => api.sftpGzip('h1', '/tmp/a'), ['h1', '/tmp/a']],
    ['SFTPUnzip', () => api.sftpUnzip('h1', '/tmp/d.zip', '', true), ['h1', '/tmp/d.zip', '', true]],
    ['SFTPGunzip', () => api.sftpGunzip('h1', '/tmp/a.gz', true), ['h1', '/tmp/a.gz', true]],
    ['SFTPUntar', () => api.sftpUntar('h1', '/tmp/a.tgz', '/tmp/x', false), ['h1', '/tmp/a.tgz', '/tmp/x', false]],
    ['LocalGetHome', () => api.localGetHome(), []],
    ['LocalListDir', () => api.localListDir('/home'), ['/home']],
    ['LocalRename', () => api.localRename('/home/a', '/home/b'), ['/home/a', '/home/b']],
    ['LocalDelete', () => api.localDelete('/home/a'), ['/home/a']],
    ['LocalMkDir', () => api.localMkDir('/home/a/b'), ['/home/a/b']],
    ['BrowseLocalFile', () => api.browseLocalFile(), []],
    ['BrowseLocalDir', () => api.browseLocalDir(), []],
    ['BrowseKeyFile', () => api.browseKeyFile(), []],
    ['SaveFileDialog', () => api.saveFileDialog('hosts.json'), ['hosts.json']],
    ['StartForward', () => api.startForward('h1', fwd), ['h1', fwd]],
    ['StopForward', () => api.stopForward('f1'), ['f1']],
    ['ListActiveForwards', () => api.listActiveForwards('h1'), ['h1']],
    ['SaveForward', () => api.saveForward(fwd), [fwd]],
    ['ListForwards', () => api.listForwards('h1'), ['h1']],
    ['DeleteForward', () => api.deleteForward('f1'), ['f1']],
    ['ForwardStats', () => api.forwardStats('h1'), ['h1']],
    ['SetKelvorDBIntegration', () => api.setKelvorDBIntegration(false), [false]],
    ['SetSecurePassword', () => api.setSecurePassword('pw'), ['pw']],
    ['VerifySecurePassword', () => api.verifySecurePassword('pw'), ['pw']],
    ['CheckForUpdate', () => api.checkForUpdate(), []],
    ['GetVersionInfo', () => api.getVersionInfo(), []],
    ['GetAppEnvironment', () => api.getAppEnvironment(), []],
    ['ReportIssue', () => api.reportIssue({ title: 't' }), [{ title: 't' }]],
    ['DialogResponse', () => api.dialogResponse('r1', '/tmp/x.json'), ['r1', '/tmp/x.json']],
  ] as [string, () => Promise<unknown>, unknown[]][])('%s calls the method of that name with its arguments in order', async (method, invoke, args) => {
    const transport = use({ [method]: () => null });
    await invoke();
    expect(transport.calls).toEqual([{ method, args }]);
  });

  it.each([
    ['ListHosts', () => api.listHosts(), []],
    ['ListSnippets', () => api.listSnippets(), []],
    ['GetAllSettings', () => api.getAllSettings(), {}],
    ['GetSetting', () => api.getSetting('k'), ''],
    ['VerifySecurePassword', () => api.verifySecurePassword('x'), false],
    ['IsConnected', () => api.isConnected('h'), false],
    ['SFTPListDir', () => api.sftpListDir('h', '/'), []],
    ['SFTPReadFile', () => api.sftpReadFile('h', '/e'), ''],
    ['LocalListDir', () => api.localListDir('/'), []],
    ['LocalGetHome', () => api.localGetHome(), ''],
    ['ListForwards', () => api.listForwards('h'), []],
    ['ListActiveForwards', () => api.listActiveForwards('h'), []],
    ['ImportHosts', () => api.importHosts(), 0],
    ['ExportSnippets', () => api.exportSnippets(), 0],
    ['ImportSnippets', () => api.importSnippets(), { imported: 0, skipped: 0, invalid: 0 }],
  ] as [string, () => Promise<unknown>, unknown][])('%s turns a null answer into an empty value', async (method, invoke, empty) => {
    use({ [method]: () => null });
    await expect(invoke()).resolves.toEqual(empty);
  });

  it('passes values through untouched', async () => {
    const hosts = [{ id: 'h1', name: 'a', host: 'x', port: 22, username: 'u', auth_type: 'local' }];
    use({ ListHosts: () => hosts, SaveHost: () => 'new-id', ImportHosts: () => 3 });
    await expect(api.listHosts()).resolves.toEqual(hosts);
    await expect(api.saveHost({ name: 'b', host: 'y', auth_type: 'agent' })).resolves.toBe('new-id');
    await expect(api.importHosts()).resolves.toBe(3);
  });

  it('hands "forward:error:<host id>" to the listener of that host only', async () => {
    let emit: ((event: string, args: unknown[]) => unknown) | undefined;
    api.useBridge(
      new Bridge((hooks) => {
        emit = hooks.emit;
        return new MemoryTransport({});
      }),
    );
    const got: unknown[] = [];
    const off = api.onForwardError('h1', (e) => got.push(e));
    await emit?.('forward:error:h2', [{ title: 'x', error: 'y' }]);
    await emit?.('forward:error:h1', [{ title: '8080 → db:5432', error: 'local forward: bind 127.0.0.1:8080: address already in use' }]);
    off();
    await emit?.('forward:error:h1', [{ title: 'z', error: 'z' }]);
    expect(got).toEqual([{ title: '8080 → db:5432', error: 'local forward: bind 127.0.0.1:8080: address already in use' }]);
  });

  it('passes the back end error through', async () => {
    use({
      GetHost: (id: string) => {
        throw new Error(`host not found: ${id}`);
      },
    });
    await expect(api.getHost('zz')).rejects.toThrow('host not found: zz');
  });

  it('fails with a clear text when no bridge is set', async () => {
    await expect(api.listHosts()).rejects.toThrow('bridge: not connected to the back end');
  });
});
