// The back end's file methods through browser mode, against the throw-away
// OpenSSH server (tests/fixture/start-sshd.sh, needs root). The server runs on
// this machine, so every remote effect is checked on the file system directly.
// Parts 6.1, 6.2, 6.4.
//
//   cd frontend && KELVORSSH_BIN=../build/kelvorssh node --test ../tests/e2e/bridge_sftp.test.mjs

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync, lstatSync, readFileSync, statSync } from 'node:fs';
import { mkdir, readFile, rm, symlink, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { BridgeClient, localHostId, saveAndConnect, startBackend } from './bridge_client.mjs';
import { TempDirs, until } from './lib.mjs';
import { Sshd } from './sshd.mjs';

const MiB = 1024 * 1024;
const run = promisify(execFile);

/** Permission bits (07777) of a path, links followed. */
const modeOf = (p) => statSync(p).mode & 0o7777;

describe('SFTP through the bridge', { timeout: 180_000 }, () => {
  const dirs = new TempDirs();
  let sshd;
  let backend;
  let home; // the back end's HOME
  let bridge;
  let host;
  let work; // a remote folder of this run, removed at the end

  before(async () => {
    sshd = await Sshd.start();
    let address;
    // A fixed zone (POSIX form, no tzdata needed), so that the offset of every time is known.
    ({ backend, home, address } = await startBackend(dirs, { env: { TZ: 'IST-5:30' } }));
    bridge = await BridgeClient.connect(address);
    host = await saveAndConnect(bridge, sshd, 'sftp');
    work = `/home/${sshd.user}/kelvor-e2e-sftp-${randomBytes(4).toString('hex')}`;
  });

  after(async () => {
    try {
      await bridge?.close();
      await backend?.stop();
    } finally {
      await sshd?.stop();
      if (work) await rm(work, { recursive: true, force: true });
      await dirs.cleanup();
    }
  });

  it('SFTPMkDir creates missing parents; an existing folder is success, a file is not', async () => {
    assert.equal(await bridge.call('SFTPMkDir', host, `${work}/a/b/c`), null);
    assert.ok(statSync(`${work}/a/b/c`).isDirectory());
    assert.equal(await bridge.call('SFTPMkDir', host, `${work}/a/b`), null);
    await bridge.call('SFTPWriteFile', host, `${work}/a/file`, 'x');
    assert.ok((await bridge.callError('SFTPMkDir', host, `${work}/a/file`)).length > 0);
    assert.ok((await bridge.callError('SFTPMkDir', host, `${work}/a/file/sub`)).length > 0);
  });

  it('SFTPWriteFile and SFTPReadFile: UTF-8 text, truncation, and the 1 MiB limit', async () => {
    const f = `${work}/text 'q' $x.txt`;
    const text = 'line one\ngrüße ✓ 日本\n';
    assert.equal(await bridge.call('SFTPWriteFile', host, f, text), null);
    assert.equal(await readFile(f, 'utf8'), text);
    assert.equal(await bridge.call('SFTPReadFile', host, f), text);
    await bridge.call('SFTPWriteFile', host, f, '');
    assert.equal(statSync(f).size, 0, 'empty content truncates');
    assert.equal(await bridge.call('SFTPReadFile', host, f), '');

    const big = `${work}/big.txt`;
    const limit = 'x'.repeat(MiB);
    await bridge.call('SFTPWriteFile', host, big, limit);
    assert.equal(statSync(big).size, MiB);
    const read = await bridge.call('SFTPReadFile', host, big);
    assert.equal(read.length, MiB);
    assert.ok(read === limit, 'a file of exactly 1,048,576 bytes is read whole');
    await bridge.call('SFTPWriteFile', host, big, `${limit}y`);
    assert.equal(await bridge.callError('SFTPReadFile', host, big), 'FILE_TOO_LARGE:1048577');

    assert.match(await bridge.callError('SFTPReadFile', host, `${work}/missing`), /^stat .*\/missing: /);
    assert.match(await bridge.callError('SFTPWriteFile', host, `${work}/no-dir/f`, 'x'), /^open for write .*\/no-dir\/f: /);
  });

  it('SFTPListDir: entries with name, path, size, mode, isDir and modTime', async () => {
    const dir = `${work}/list`;
    await bridge.call('SFTPMkDir', host, `${dir}/sub`);
    await bridge.call('SFTPWriteFile', host, `${dir}/f.txt`, 'hello');
    await bridge.call('SFTPWriteFile', host, `${dir}/.hidden`, '');
    await symlink(`${dir}/sub`, `${dir}/link`);
    await bridge.call('SFTPChmod', host, `${dir}/f.txt`, 0o640, false, 'all');

    const list = await bridge.call('SFTPListDir', host, dir);
    const byName = Object.fromEntries(list.map((e) => [e.name, e]));
    assert.deepEqual(Object.keys(byName).sort(), ['.hidden', 'f.txt', 'link', 'sub']);
    for (const e of list) {
      assert.deepEqual(Object.keys(e).sort(), ['isDir', 'modTime', 'mode', 'name', 'path', 'size']);
      assert.equal(e.path, `${dir}/${e.name}`);
      const st = lstatSync(e.path);
      assert.equal(Date.parse(e.modTime) / 1000, Math.floor(st.mtimeMs / 1000), `${e.name} modTime ${e.modTime}`);
      assert.match(e.modTime, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+05:30$/, 'whole seconds in local time');
    }
    assert.deepEqual(
      { size: byName['f.txt'].size, mode: byName['f.txt'].mode, isDir: byName['f.txt'].isDir },
      { size: 5, mode: '-rw-r-----', isDir: false },
    );
    assert.equal(byName.sub.isDir, true);
    assert.match(byName.sub.mode, /^d[rwx-]{9}$/);
    assert.equal(byName.link.isDir, false, 'a link to a folder is not a folder');
    assert.equal(byName.link.mode, 'Lrwxrwxrwx');

    const root = await bridge.call('SFTPListDir', host, '/');
    assert.equal(root.find((e) => e.name === 'etc')?.path, '//etc');
    assert.deepEqual(await bridge.call('SFTPListDir', host, `${dir}/sub`), []);
    assert.match(await bridge.callError('SFTPListDir', host, `${work}/nope`), new RegExp(`^listdir ${work}/nope: `));
  });

  it('SFTPRename and SFTPDelete; a folder that is not empty is not deleted', async () => {
    const dir = `${work}/rd`;
    await bridge.call('SFTPMkDir', host, `${dir}/full`);
    await bridge.call('SFTPWriteFile', host, `${dir}/full/keep`, 'k');
    await bridge.call('SFTPWriteFile', host, `${dir}/old name`, 'r');
    assert.equal(await bridge.call('SFTPRename', host, `${dir}/old name`, `${dir}/new 'name'`), null);
    assert.ok(!existsSync(`${dir}/old name`));
    assert.equal(await readFile(`${dir}/new 'name'`, 'utf8'), 'r');

    assert.equal(await bridge.call('SFTPDelete', host, `${dir}/new 'name'`), null);
    assert.ok(!existsSync(`${dir}/new 'name'`));
    assert.ok((await bridge.callError('SFTPDelete', host, `${dir}/full`)).length > 0);
    assert.ok(existsSync(`${dir}/full/keep`), 'nothing is deleted recursively');
    await bridge.call('SFTPDelete', host, `${dir}/full/keep`);
    assert.equal(await bridge.call('SFTPDelete', host, `${dir}/full`), null, 'an empty folder is deleted');
    assert.ok(!existsSync(`${dir}/full`));
    assert.ok((await bridge.callError('SFTPDelete', host, `${dir}/full`)).length > 0);
    assert.ok((await bridge.callError('SFTPRename', host, `${dir}/gone`, `${dir}/x`)).length > 0);
  });

  it('SFTPUpload and SFTPDownload report "transfer:progress:" events per 32 KiB', async () => {
    const local = await dirs.make('transfer');
    const src = path.join(local, 'up.bin');
    const data = randomBytes(100_000);
    await writeFile(src, data);
    const remote = `${work}/up $x.bin`;

    let mark = bridge.mark();
    assert.equal(await bridge.call('SFTPUpload', host, src, remote, 'up-1'), null);
    assert.ok((await readFile(remote)).equals(data));
    const expected = [32768, 65536, 98304, 100000].map((n) => [{ transferred: n, total: 100000 }]);
    // The call returns when the copy has ended: every event came before the answer.
    assert.deepEqual(bridge.eventsNamed('transfer:progress:up-1', mark).map((e) => e.args), expected);

    const dst = path.join(local, 'new', 'folders', 'down.bin');
    mark = bridge.mark();
    assert.equal(await bridge.call('SFTPDownload', host, remote, dst, 'down-1'), null);
    assert.ok((await readFile(dst)).equals(data), 'missing local folders are created');
    const down = bridge.eventsNamed('transfer:progress:down-1', mark).map((e) => e.args[0]);
    assert.deepEqual(down.at(-1), { transferred: 100000, total: 100000 });
    assert.ok(down.length >= 4, `${down.length} events`);
    for (let i = 1; i < down.length; i++) assert.ok(down[i].transferred > down[i - 1].transferred);

    // An empty file: success, no event.
    await writeFile(path.join(local, 'empty'), '');
    mark = bridge.mark();
    assert.equal(await bridge.call('SFTPUpload', host, path.join(local, 'empty'), `${work}/empty`, 'up-empty'), null);
    assert.equal(statSync(`${work}/empty`).size, 0);
    assert.deepEqual(bridge.eventsNamed('transfer:progress:up-empty', mark), []);

    // Two transfers at once each report under their own id.
    const big = randomBytes(3 * MiB);
    await writeFile(path.join(local, 'big'), big);
    mark = bridge.mark();
    await Promise.all([
      bridge.call('SFTPUpload', host, path.join(local, 'big'), `${work}/big-a`, 'par-a'),
      bridge.call('SFTPDownload', host, remote, path.join(local, 'par-b'), 'par-b'),
    ]);
    assert.ok((await readFile(`${work}/big-a`)).equals(big));
    assert.ok((await readFile(path.join(local, 'par-b'))).equals(data));
    assert.deepEqual(bridge.eventsNamed('transfer:progress:par-a', mark).at(-1).args, [{ transferred: 3 * MiB, total: 3 * MiB }]);
    assert.deepEqual(bridge.eventsNamed('transfer:progress:par-b', mark).at(-1).args, [{ transferred: 100000, total: 100000 }]);

    // Calls overlap: an upload that waits for its source (a named pipe) holds up no other call.
    const fifo = path.join(local, 'fifo');
    await run('mkfifo', [fifo]);
    mark = bridge.mark();
    let uploaded = false;
    const upload = bridge.call('SFTPUpload', host, fifo, `${work}/from-fifo`, 'fifo').then((r) => {
      uploaded = true;
      return r;
    });
    assert.ok((await bridge.call('SFTPListDir', host, work)).some((e) => e.name === 'empty'));
    assert.equal(await bridge.call('SFTPReadFile', host, `${work}/a/file`), 'x');
    assert.equal(await bridge.call('IsConnected', host), true);
    assert.equal(uploaded, false);
    await writeFile(fifo, 'through a pipe\n');
    assert.equal(await upload, null);
    assert.equal(await readFile(`${work}/from-fifo`, 'utf8'), 'through a pipe\n');
    // The size read at the start (0 for a pipe) stays the total; the count may pass it.
    assert.deepEqual(bridge.eventsNamed('transfer:progress:fifo', mark).map((e) => e.args), [[{ transferred: 15, total: 0 }]]);

    assert.match(await bridge.callError('SFTPUpload', host, path.join(local, 'none'), `${work}/x`, 'e'), /^open local file: /);
    assert.match(await bridge.callError('SFTPUpload', host, src, `${work}/no-dir/x`, 'e'), /^open remote file: /);
    assert.match(await bridge.callError('SFTPDownload', host, `${work}/none`, path.join(local, 'x'), 'e'), /^open remote file: /);
  });

  it('SFTPChmod: a file, set-user-id, and recursive with "dirs" and "files"', async () => {
    const t = `${work}/chmod`;
    for (const d of ['', '/d1', '/d1/d2']) await bridge.call('SFTPMkDir', host, `${t}${d}`);
    for (const f of ['/f0', '/d1/f1', '/d1/d2/f2']) await bridge.call('SFTPWriteFile', host, `${t}${f}`, f);
    const modes = () => Object.fromEntries(['', '/d1', '/d1/d2', '/f0', '/d1/f1', '/d1/d2/f2'].map((p) => [p || '.', modeOf(`${t}${p}`)]));

    assert.equal(await bridge.call('SFTPChmod', host, `${t}/f0`, 0o600, false, 'all'), null);
    assert.equal(modeOf(`${t}/f0`), 0o600);
    await bridge.call('SFTPChmod', host, `${t}/f0`, 0o4755, false, 'all');
    assert.equal(modeOf(`${t}/f0`), 0o4755);

    // Start from a known state: folders 0755, files 0644.
    await bridge.call('SFTPChmod', host, t, 0o755, true, 'dirs');
    await bridge.call('SFTPChmod', host, t, 0o644, true, 'files');
    assert.deepEqual(modes(), { '.': 0o755, '/d1': 0o755, '/d1/d2': 0o755, '/f0': 0o644, '/d1/f1': 0o644, '/d1/d2/f2': 0o644 });

    assert.equal(await bridge.call('SFTPChmod', host, t, 0o700, true, 'dirs'), null);
    assert.deepEqual(modes(), { '.': 0o700, '/d1': 0o700, '/d1/d2': 0o700, '/f0': 0o644, '/d1/f1': 0o644, '/d1/d2/f2': 0o644 });
    assert.equal(await bridge.call('SFTPChmod', host, t, 0o600, true, 'files'), null);
    assert.deepEqual(modes(), { '.': 0o700, '/d1': 0o700, '/d1/d2': 0o700, '/f0': 0o600, '/d1/f1': 0o600, '/d1/d2/f2': 0o600 });
    // "files" without recursion on a folder changes nothing.
    assert.equal(await bridge.call('SFTPChmod', host, t, 0o755, false, 'files'), null);
    assert.equal(modeOf(t), 0o700);
    assert.equal(await bridge.call('SFTPChmod', host, `${t}/d1`, 0o750, true, 'all'), null);
    assert.deepEqual(modes(), { '.': 0o700, '/d1': 0o750, '/d1/d2': 0o750, '/f0': 0o600, '/d1/f1': 0o750, '/d1/d2/f2': 0o750 });

    assert.ok((await bridge.callError('SFTPChmod', host, `${t}/missing`, 0o644, false, 'all')).length > 0);
    assert.match(await bridge.callError('SFTPChmod', host, t, -1, false, 'all'), /^SFTPChmod: argument 3: /);
  });

  it('SFTPChown: the UID/GID rule, and sudo\'s refusal on the fixture as "chown failed: … — <output>"', async () => {
    const f = `${work}/chown 'q' $x`;
    await bridge.call('SFTPWriteFile', host, f, 'o');
    const { uid, gid } = statSync(f);
    assert.equal(await bridge.callError('SFTPChown', host, f, -1, -1, false, 'all'), 'must specify at least UID or GID');

    // The test user may or may not run sudo without a password: either the owner changes or the text tells why.
    for (const [u, g] of [
      [uid, gid],
      [-1, gid],
      [uid, -1],
    ]) {
      try {
        assert.equal(await bridge.call('SFTPChown', host, f, u, g, false, 'all'), null);
        assert.deepEqual([statSync(f).uid, statSync(f).gid], [uid, gid]);
      } catch (err) {
        assert.match(err.message, /^chown failed: Process exited with status \d+ — .*sudo/s);
      }
    }
  });

  it('LocalGetHome and LocalListDir', async () => {
    assert.equal(await bridge.call('LocalGetHome'), home);
    const dir = await dirs.make('local');
    await mkdir(path.join(dir, 'b folder'));
    await writeFile(path.join(dir, 'a.txt'), 'abc');
    await writeFile(path.join(dir, 'C'), '');
    await symlink('a.txt', path.join(dir, 'z-link'));
    const list = await bridge.call('LocalListDir', `${dir}/`);
    assert.deepEqual(list.map((e) => e.name), ['C', 'a.txt', 'b folder', 'z-link'], 'sorted by byte order');
    const byName = Object.fromEntries(list.map((e) => [e.name, e]));
    assert.equal(byName['a.txt'].path, path.join(dir, 'a.txt'), 'one separator, cleaned');
    assert.equal(byName['a.txt'].size, 3);
    assert.equal(byName['a.txt'].isDir, false);
    assert.equal(byName['b folder'].isDir, true);
    assert.match(byName['b folder'].mode, /^d/);
    assert.match(byName['z-link'].mode, /^L/);
    const mtime = lstatSync(path.join(dir, 'a.txt')).mtimeMs;
    assert.match(byName['a.txt'].modTime, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?\+05:30$/);
    assert.ok(Math.abs(Date.parse(byName['a.txt'].modTime) - mtime) < 1, `${byName['a.txt'].modTime} vs ${mtime}`);
    assert.deepEqual(await bridge.call('LocalListDir', path.join(dir, 'b folder')), []);
    assert.ok((await bridge.callError('LocalListDir', path.join(dir, 'missing'))).length > 0);
  });

  it('the local host and a host that is not connected refuse remote file methods with a clear text', async () => {
    const local = await localHostId(bridge);
    assert.equal(await bridge.call('Connect', local), null);
    assert.equal(await bridge.call('IsConnected', local), true);
    const calls = [
      ['SFTPListDir', '/'],
      ['SFTPReadFile', '/etc/hostname'],
      ['SFTPWriteFile', '/tmp/x', 'x'],
      ['SFTPMkDir', '/tmp/x'],
      ['SFTPDelete', '/tmp/x'],
      ['SFTPRename', '/tmp/x', '/tmp/y'],
      ['SFTPUpload', '/etc/hostname', '/tmp/x', 't'],
      ['SFTPDownload', '/etc/hostname', '/tmp/x', 't'],
      ['SFTPChmod', '/tmp/x', 0o644, false, 'all'],
      ['SFTPChown', '/tmp/x', 0, 0, false, 'all'],
      ['SFTPZip', '/tmp/x', '/tmp/x.zip'],
      ['SFTPGzip', '/tmp/x'],
      ['SFTPUnzip', '/tmp/x.zip', '', false],
      ['SFTPGunzip', '/tmp/x.gz', false],
      ['SFTPUntar', '/tmp/x.tgz', '', false],
    ];
    for (const [method, ...args] of calls) {
      assert.equal(await bridge.callError(method, local, ...args), 'the local connection has no SSH session', method);
    }

    const other = await bridge.call('SaveHost', { name: 'never connected', host: '127.0.0.1', port: sshd.port, username: 'x', auth_type: 'password' });
    for (const [method, ...args] of calls) {
      assert.equal(await bridge.callError(method, other, ...args), `not connected to host ${other}`, method);
    }
  });

  it('one SFTP session per connection, shared by calls that arrive together; a new one after reconnecting', async () => {
    // The server logs each start of the "sftp" subsystem.
    const opened = () => (readFileSync(sshd.log, 'utf8').match(/Starting session: subsystem 'sftp' for /g) ?? []).length;
    await bridge.call('Disconnect', host);
    assert.equal(await bridge.callError('SFTPListDir', host, work), `not connected to host ${host}`);
    await bridge.call('Connect', host);
    const before = opened();
    const lists = await Promise.all(Array.from({ length: 6 }, () => bridge.call('SFTPListDir', host, work)));
    for (const list of lists) assert.ok(list.some((e) => e.name === 'big.txt'));
    await bridge.call('SFTPReadFile', host, `${work}/a/file`);
    await until(() => opened() === before + 1);
    assert.equal(opened(), before + 1, 'exactly one SFTP session was opened');

    await bridge.call('Disconnect', host);
    await bridge.call('Connect', host);
    assert.ok((await bridge.call('SFTPListDir', host, work)).length > 0);
    await until(() => opened() === before + 2);
  });
});
