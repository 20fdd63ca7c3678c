// The back end's SSH methods through browser mode, against the throw-away
// OpenSSH server (tests/fixture/start-sshd.sh, needs root): hosts saved over
// the bridge, the host-key trust flow, every authentication type, terminals,
// tmux, the archive commands with awkward paths, Disconnect and IsConnected.
// Parts 1.2, 2.1, 2.2, 3.1, 3.3, 6.3.
//
//   cd frontend && KELVORSSH_BIN=../build/kelvorssh node --test ../tests/e2e/bridge_ssh.test.mjs

import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { promisify } from 'node:util';

import { BridgeClient, hostRecord, localHostId, saveAndConnect, startBackend } from './bridge_client.mjs';
import { TempDirs, until } from './lib.mjs';
import { Sshd } from './sshd.mjs';

const run = promisify(execFile);

/** "SHA256:" + padded base64 of each of the server's host keys. */
function serverFingerprints(sshd) {
  const dir = path.dirname(sshd.log);
  return readdirSync(dir)
    .filter((f) => /^ssh_host_.*_key\.pub$/.test(f))
    .map((f) => {
      const blob = Buffer.from(readFileSync(path.join(dir, f), 'utf8').split(/\s+/)[1], 'base64');
      return `SHA256:${createHash('sha256').update(blob).digest('base64')}`;
    });
}

/** Lines of the server log that record an accepted authentication, e.g. "Accepted publickey for ...". */
function acceptedLines(sshd) {
  return readFileSync(sshd.log, 'utf8')
    .split('\n')
    .filter((l) => /Accepted \S+ for /.test(l));
}

/** An ssh-agent in the foreground on its own socket, holding `key`. */
async function startAgent(dir, key) {
  const sock = path.join(dir, 'agent.sock');
  const child = spawn('ssh-agent', ['-D', '-a', sock], { stdio: 'ignore' });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  await until(() => existsSync(sock) || child.exitCode !== null, 10_000);
  if (child.exitCode !== null) throw new Error(`ssh-agent exited with ${child.exitCode}`);
  await run('ssh-add', [key], { env: { PATH: process.env.PATH, SSH_AUTH_SOCK: sock } });
  return {
    sock,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGTERM');
        await exited;
      }
    },
  };
}

/** tmux run locally as the test user, on the server's tmux socket. */
async function userTmux(user, ...args) {
  const { stdout } = await run('runuser', ['-u', user, '--', 'tmux', ...args], { env: { PATH: process.env.PATH } });
  return stdout;
}

describe('SSH through the bridge', { timeout: 180_000 }, () => {
  const dirs = new TempDirs();
  let sshd;
  let agent;
  let backend;
  let home;
  let address;
  let bridge;
  let work; // a remote folder of this run, removed at the end
  const hosts = {}; // auth type → host id

  before(async () => {
    sshd = await Sshd.start();
    agent = await startAgent(await dirs.make('agent'), sshd.key);
    ({ backend, home, address } = await startBackend(dirs, { env: { SSH_AUTH_SOCK: agent.sock } }));
    bridge = await BridgeClient.connect(address);
    work = `/home/${sshd.user}/kelvor-e2e-ssh-${randomBytes(4).toString('hex')}`;
  });

  after(async () => {
    try {
      await bridge?.close();
      await backend?.stop();
    } finally {
      await agent?.stop();
      await sshd?.stop();
      if (work) await rm(work, { recursive: true, force: true });
      await dirs.cleanup();
    }
  });

  it('refuses the bridge socket without the token or from another origin', async () => {
    await assert.rejects(BridgeClient.connect({ ...address, token: 'wrong' }), { statusCode: 403 });
    await assert.rejects(BridgeClient.connect({ ...address, token: '' }), { statusCode: 403 });
    await assert.rejects(BridgeClient.connect({ ...address, token: address.token.slice(1) }), { statusCode: 403 });
    await assert.rejects(BridgeClient.connect(address, { origin: 'http://evil.test' }), { statusCode: 403 });
  });

  it('answers an unknown method or wrong argument types with an error text', async () => {
    assert.equal(await bridge.callError('NoSuchMethod'), 'unknown method: NoSuchMethod');
    assert.equal(await bridge.callError('Connect', 5), 'Connect: argument 1: expected string');
    assert.equal(await bridge.callError('OpenTerminal', 'x'), 'OpenTerminal: argument 2: expected integer');
    assert.equal(await bridge.callError('TrustHost', '127.0.0.1', 'port'), 'TrustHost: argument 2: expected integer');
    assert.equal(await bridge.call('IsConnected', 'no-such-host'), false);
  });

  it('saves hosts and reads them back with their secrets', async () => {
    const id = await bridge.call('SaveHost', hostRecord(sshd, 'by password'));
    assert.match(id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    hosts.password = id;
    const h = await bridge.call('GetHost', id);
    assert.equal(h.host, '127.0.0.1');
    assert.equal(h.port, sshd.port);
    assert.equal(h.username, sshd.user);
    assert.equal(h.auth_type, 'password');
    assert.equal(h.password, sshd.password);
    const list = await bridge.call('ListHosts');
    assert.ok(list.some((x) => x.id === id));
    assert.ok(list.some((x) => x.auth_type === 'local'), 'the built-in local host is listed');
    assert.equal(await bridge.call('IsConnected', id), false);
  });

  it('trust flow: UNKNOWN_HOST with the fingerprint, GetHostFingerprint, TrustHost, then Connect', async () => {
    const id = hosts.password;
    const text = await bridge.callError('Connect', id);
    assert.match(text, /^UNKNOWN_HOST:SHA256:[A-Za-z0-9+/]{43}=$/);
    const fingerprint = text.slice('UNKNOWN_HOST:'.length);
    assert.ok(serverFingerprints(sshd).includes(fingerprint), `${fingerprint} is one of the server's keys`);
    assert.equal(await bridge.call('IsConnected', id), false);
    assert.equal(await bridge.call('GetHostFingerprint', '127.0.0.1', sshd.port), fingerprint);
    assert.equal(
      await bridge.callError('GetHostFingerprint', '127.0.0.1', sshd.port + 1),
      `no pending host key for 127.0.0.1:${sshd.port + 1} — connect first`,
    );

    // TestConnection reports the checker's rejection and leaves the pending key alone.
    assert.equal(
      await bridge.callError('TestConnection', hostRecord(sshd, 'unsaved')),
      'ssh dial failed: ssh: handshake failed: knownhosts: key is unknown',
    );
    assert.equal(await bridge.call('GetHostFingerprint', '127.0.0.1', sshd.port), fingerprint);

    assert.equal(await bridge.call('TrustHost', '127.0.0.1', sshd.port), null);
    assert.equal(
      await bridge.callError('TrustHost', '127.0.0.1', sshd.port),
      `no pending host key for 127.0.0.1:${sshd.port} — connect first`,
    );
    const knownHosts = await readFile(path.join(home, '.kelvssh/known_hosts'), 'utf8');
    assert.match(knownHosts, new RegExp(`^\\[127\\.0\\.0\\.1\\]:${sshd.port} [a-z0-9-]+ [A-Za-z0-9+/]+=*\\n$`));

    assert.equal(await bridge.call('Connect', id), null);
    assert.equal(await bridge.call('IsConnected', id), true);
    // A second Connect on a connected host succeeds without dialling.
    const accepted = acceptedLines(sshd).length;
    assert.equal(await bridge.call('Connect', id), null);
    assert.equal(await bridge.call('TestConnection', hostRecord(sshd, 'unsaved')), null);
    await until(() => acceptedLines(sshd).length === accepted + 1); // TestConnection's dial only
    assert.equal(await bridge.call('TmuxAvailable', id), true, 'the connection runs commands');
  });

  it('Connect calls that overlap keep one connection', async () => {
    const id = hosts.password;
    await bridge.call('Disconnect', id);
    assert.deepEqual(await Promise.all([1, 2, 3].map(() => bridge.call('Connect', id))), [null, null, null]);
    assert.equal(await bridge.call('IsConnected', id), true);
    assert.equal(await bridge.call('TmuxAvailable', id), true);
  });

  it('a wrong password fails with the dial error and connects nothing', async () => {
    const id = await bridge.call('SaveHost', hostRecord(sshd, 'wrong password', { password: 'not-the-password' }));
    const text = await bridge.callError('Connect', id);
    assert.match(text, /^ssh dial failed: ssh: unable to authenticate: /);
    assert.equal(await bridge.call('IsConnected', id), false);
    assert.equal(await bridge.callError('OpenTerminal', id, 80, 24), `not connected to host ${id}`);
  });

  for (const { auth, fields, log } of [
    { auth: 'key', fields: (s) => ({ auth_type: 'key', password: '', key_file: s.key }), log: /Accepted publickey for .* ED25519 / },
    {
      auth: 'PEM key with passphrase',
      fields: (s) => ({ auth_type: 'key', password: '', key_file: s.pemKey, key_passphrase: s.pemPassphrase }),
      log: /Accepted publickey for .* RSA /,
    },
    {
      auth: 'cert',
      fields: (s) => ({ auth_type: 'cert', password: '', key_file: s.certKey, cert_file: s.cert }),
      log: /Accepted publickey for .* ED25519-CERT /,
    },
    { auth: 'agent', fields: () => ({ auth_type: 'agent', password: '' }), log: /Accepted publickey for .* ED25519 / },
  ]) {
    it(`connects with ${auth} authentication`, async () => {
      const before = acceptedLines(sshd).length;
      const id = await bridge.call('SaveHost', hostRecord(sshd, `by ${auth}`, fields(sshd)));
      // The key is trusted already: the first Connect succeeds.
      assert.equal(await bridge.call('Connect', id), null);
      assert.equal(await bridge.call('IsConnected', id), true);
      const lines = await until(() => acceptedLines(sshd).slice(before));
      assert.equal(lines.length, 1, lines.join('\n'));
      assert.match(lines[0], log);
      assert.equal(await bridge.call('TmuxAvailable', id), true);
      hosts[auth] = id;
    });
  }

  it('reports the authentication set-up errors', async () => {
    const connectError = async (name, fields) =>
      bridge.callError('Connect', await bridge.call('SaveHost', hostRecord(sshd, name, { password: '', ...fields })));
    assert.match(
      await connectError('pem without passphrase', { auth_type: 'key', key_file: sshd.pemKey }),
      /^failed to parse private key: /,
    );
    assert.match(
      await connectError('pem wrong passphrase', { auth_type: 'key', key_file: sshd.pemKey, key_passphrase: 'nope' }),
      /^failed to parse private key: /,
    );
    assert.equal(await connectError('no key file', { auth_type: 'key' }), 'key file path is required for key authentication');
    assert.equal(
      await connectError('cert without cert', { auth_type: 'cert', key_file: sshd.certKey }),
      'key file and cert file are required for certificate authentication',
    );
    assert.equal(
      await connectError('plain key as cert', { auth_type: 'cert', key_file: sshd.certKey, cert_file: `${sshd.certKey}.pub` }),
      'cert file does not contain an SSH certificate',
    );
    assert.match(
      await connectError('missing key', { auth_type: 'key', key_file: path.join(home, 'no-such-key') }),
      /^failed to read key file: /,
    );
    // Only the one method is offered: a key the server refuses is not retried with the password.
    assert.match(
      await connectError('refused key', { auth_type: 'key', key_file: sshd.certKey, password: sshd.password }),
      /^ssh dial failed: ssh: unable to authenticate: /,
    );
    // An unknown type authenticates with the password.
    assert.equal(await bridge.call('TestConnection', hostRecord(sshd, 'keyboard', { auth_type: 'keyboard' })), null);

    // A back end without SSH_AUTH_SOCK cannot use the agent.
    const other = await startBackend(dirs, { prefix: 'noagent', env: { SSH_AUTH_SOCK: undefined } });
    try {
      const c = await BridgeClient.connect(other.address);
      try {
        const id = await c.call('SaveHost', hostRecord(sshd, 'agent', { auth_type: 'agent', password: '' }));
        assert.equal(await c.callError('Connect', id), 'SSH_AUTH_SOCK not set — ssh-agent is not running');
      } finally {
        await c.close();
      }
    } finally {
      await other.backend.stop();
    }
  });

  it('a changed server key is told apart from an unknown one and can only replace the old key', async () => {
    const id = await bridge.call('SaveHost', hostRecord(sshd, 'changed key'));
    const file = path.join(home, '.kelvssh/known_hosts');
    const good = await readFile(file, 'utf8');
    // Replace every line for this server with another key (the user key stands in for a new host key).
    const otherKey = (await readFile(`${sshd.key}.pub`, 'utf8')).split(/\s+/).slice(0, 2).join(' ');
    await writeFile(file, `# kept\n[127.0.0.1]:${sshd.port} ${otherKey}\n`);

    const text = await bridge.callError('Connect', id);
    const m = text.match(/^HOST_KEY_CHANGED:(SHA256:[A-Za-z0-9+/]{43}=) (\S+) (SHA256:[A-Za-z0-9+/]{43}=)$/);
    assert.ok(m, text);
    assert.ok(serverFingerprints(sshd).includes(m[1]));
    assert.ok(!serverFingerprints(sshd).includes(m[3]));
    assert.equal(await bridge.call('IsConnected', id), false);
    assert.equal(
      await bridge.callError('TestConnection', hostRecord(sshd, 'unsaved')),
      'ssh dial failed: ssh: handshake failed: knownhosts: key mismatch',
    );
    assert.equal(await bridge.call('GetHostFingerprint', '127.0.0.1', sshd.port), m[1]);
    assert.equal(
      await bridge.callError('TrustHost', '127.0.0.1', sshd.port),
      `the host key of 127.0.0.1:${sshd.port} has changed; it can only replace the recorded key`,
    );
    await bridge.call('ReplaceHostKey', '127.0.0.1', sshd.port);
    // Replacing takes the old line out: only the new key stays for this server.
    const lines = (await readFile(file, 'utf8')).trim().split('\n');
    assert.equal(lines.length, 2);
    assert.equal(lines[0], '# kept');
    assert.ok(!lines[1].includes(otherKey));
    assert.equal(await bridge.call('Connect', id), null);
    assert.equal(await bridge.call('IsConnected', id), true);
    await bridge.call('Disconnect', id);
    await writeFile(file, good);
  });

  it('a malformed known_hosts line is the connect error of its host and is skipped for others', async () => {
    const id = await bridge.call('SaveHost', hostRecord(sshd, 'malformed known_hosts'));
    const file = path.join(home, '.kelvssh/known_hosts');
    const good = await readFile(file, 'utf8');
    try {
      await writeFile(file, `${good}[127.0.0.1]:${sshd.port} ssh-ed25519 not-base64\n`);
      const lineNo = good.trim().split('\n').length + 1;
      const parseError = `knownhosts: ${file}:${lineNo}: invalid base64 key data`;
      assert.equal(await bridge.callError('Connect', id), parseError);
      assert.equal(
        await bridge.callError('TrustHost', '127.0.0.1', sshd.port),
        `no pending host key for 127.0.0.1:${sshd.port} — connect first`,
      );
      assert.equal(await bridge.callError('TestConnection', hostRecord(sshd, 'unsaved')), parseError);
      // A bad line about another host does not stand in the way.
      await writeFile(file, `${good}this line is not a known_hosts entry\n`);
      assert.equal(await bridge.call('Connect', id), null);
      await bridge.call('Disconnect', id);
    } finally {
      await writeFile(file, good);
    }
    assert.equal(await bridge.call('Connect', id), null);
    await bridge.call('Disconnect', id);
  });

  it('terminal: output events, input, stty size before and after a resize, chunk sizes, close', async () => {
    const host = hosts.password;
    const id = await bridge.call('OpenTerminal', host, 80, 24);
    assert.match(id, new RegExp(`^${host}-term-\\d+$`));
    const name = `terminal:data:${id}`;

    let mark = bridge.mark();
    // The quoted expansion keeps the echo of the typed line from matching.
    await bridge.call('TerminalInput', id, 'echo "S=$(stty size)="\r');
    await bridge.waitText(name, 'S=24 80=', { since: mark });
    await bridge.call('TerminalInput', id, 'echo "T=$TERM="\r');
    await bridge.waitText(name, 'T=xterm-256color=', { since: mark });

    assert.equal(await bridge.call('TerminalResize', id, 120, 40), null);
    mark = bridge.mark();
    await bridge.call('TerminalInput', id, 'echo "S=$(stty size)="\r');
    await bridge.waitText(name, 'S=40 120=', { since: mark });

    // 10000 bytes of output come as several events of at most 4096 bytes.
    mark = bridge.mark();
    await bridge.call('TerminalInput', id, "head -c 10000 /dev/zero | tr '\\0' x; echo; echo \"E=$((6*7))=\"\r");
    const out = await bridge.waitText(name, 'E=42=', { since: mark });
    assert.ok(out.includes('x'.repeat(10000)), 'all 10000 bytes arrived in order');
    const events = bridge.eventsNamed(name, mark);
    assert.ok(events.length >= 3, `${events.length} events`);
    for (const e of events) assert.ok(Buffer.byteLength(e.args[0]) <= 4096, `event of ${Buffer.byteLength(e.args[0])} bytes`);

    // A flood of output arrives whole and in order.
    mark = bridge.mark();
    await bridge.call('TerminalInput', id, "head -c 2000000 /dev/zero | tr '\\0' y; echo; echo \"F=$((6*7))=\"\r");
    const flood = await bridge.waitText(name, 'F=42=', { since: mark, timeoutMs: 60_000 });
    const runs = flood.match(/y{1000,}/g) ?? [];
    assert.deepEqual(runs.map((r) => r.length), [2_000_000], 'two million bytes, none lost, none repeated');

    // Bytes that are not UTF-8 arrive as U+FFFD.
    mark = bridge.mark();
    await bridge.call('TerminalInput', id, "printf 'B=A\\377Z=\\n'\r");
    await bridge.waitText(name, 'B=A\uFFFDZ=', { since: mark });

    // UTF-8 text passes both ways.
    mark = bridge.mark();
    await bridge.call('TerminalInput', id, 'printf "U=%s=\\n" "grüße ✓"\r');
    await bridge.waitText(name, 'U=grüße ✓=', { since: mark });

    assert.equal(await bridge.call('TerminalResize', 'no-such-terminal', 80, 24), null);

    // "exit" ends the shell: no event says so, later input fails with the library's error.
    await bridge.call('TerminalInput', id, 'exit\r');
    const failure = await until(async () => {
      try {
        await bridge.call('TerminalInput', id, 'x');
        return false;
      } catch (err) {
        return err.message;
      }
    });
    assert.notEqual(failure, `terminal ${id} not found`);
    assert.equal(await bridge.call('TerminalResize', id, 90, 20), null, 'resizing an ended terminal is harmless');

    assert.equal(await bridge.call('CloseTerminal', id), null);
    assert.equal(await bridge.callError('TerminalInput', id, 'ls\r'), `terminal ${id} not found`);
    assert.equal(await bridge.call('CloseTerminal', id), null, 'closing twice is harmless');
  });

  it('a page that stops taking terminal output holds that terminal back, not the rest of its host', async () => {
    const other = await startBackend(dirs, { prefix: 'stall' });
    const page = await BridgeClient.connect(other.address, { binary: true });
    try {
      const id = await saveAndConnect(page, sshd, 'stall');
      const term = await page.call('OpenTerminal', id, 80, 24);
      await page.call('TerminalInput', term, "head -c 40000000 /dev/zero | tr '\\0' y; echo; echo \"G=$((6*7))=\"\r");
      // The back end sends a page 16 MiB it has not acknowledged, then waits for it.
      await page.waitBinaryBytes(16 * 1024 * 1024, { timeoutMs: 60_000 });
      let timer;
      const late = new Promise((_, reject) => {
        timer = setTimeout(() => reject(new Error('a file listing on the same host waited for the page')), 20_000);
      });
      try {
        // A file listing: the host's SFTP session, opened now on the same connection.
        const list = await Promise.race([page.call('SFTPListDir', id, '/'), late]);
        assert.ok(list.some((e) => e.name === 'etc'), JSON.stringify(list.map((e) => e.name)));
      } finally {
        clearTimeout(timer);
      }
      // Once the page takes it in, the rest of the output follows.
      const done = page.waitBinaryText('G=42=', { timeoutMs: 120_000 });
      page.ackAlways();
      await done;
      assert.ok(page.binaryBytes > 40_000_000, `${page.binaryBytes} bytes`);
    } finally {
      await page.close();
      await other.backend.stop();
    }
  });

  it('tmux: available, new, list, rename, active window, split, attach in a terminal, kill', async () => {
    const host = hosts.password;
    const tag = randomBytes(3).toString('hex');
    const name = `e2e it's; ${tag}`;
    const renamed = `e2e renamed (it's) ${tag}`;
    // tmux itself writes a "$" in a session name as "\$" (tmux 3.3): the shell did not expand it.
    const dollar = `e2e $HOME ${tag}`;
    const dollarListed = `e2e \\$HOME ${tag}`;
    const mine = async () => ((await bridge.call('TmuxListSessions', host)) ?? []).filter((s) => s.name.endsWith(tag));
    try {
      assert.equal(await bridge.call('TmuxAvailable', host), true);
      assert.deepEqual(await mine(), []);

      assert.equal(await bridge.call('TmuxNewSession', host, name), null);
      let sessions = await mine();
      assert.equal(sessions.length, 1);
      assert.equal(sessions[0].name, name, 'the quote and the $ reach tmux unchanged');
      assert.equal(sessions[0].windows, 1);
      assert.equal(sessions[0].attached, false);
      assert.ok(Math.abs(sessions[0].created - Date.now() / 1000) < 120, `created ${sessions[0].created}`);
      assert.match(await bridge.callError('TmuxNewSession', host, name), /^command failed: Process exited with status 1 — duplicate session/);
      // Such a name could not be found again by what was typed: it is refused.
      assert.match(await bridge.callError('TmuxNewSession', host, dollar), /^tmux session name "e2e \$HOME \w+" cannot be used: /);
      // A session made outside the program is named as tmux lists it, and that name reaches it.
      await userTmux(sshd.user, 'new-session', '-d', '-s', dollar);
      assert.deepEqual((await mine()).map((s) => s.name).sort(), [dollarListed, name].sort());
      assert.equal(await bridge.call('TmuxKillSession', host, dollarListed), null);

      assert.equal(await bridge.call('TmuxRenameSession', host, name, renamed), null);
      sessions = await mine();
      assert.deepEqual(sessions.map((s) => s.name), [renamed]);

      const active = await bridge.call('TmuxGetActiveWindow', host, renamed);
      assert.equal(active.session, renamed);
      assert.ok(active.window.length > 0, JSON.stringify(active));

      assert.equal((await userTmux(sshd.user, 'list-panes', '-t', renamed)).trim().split('\n').length, 1);
      assert.equal(await bridge.call('TmuxSplitWindow', host, renamed), null);
      assert.equal((await userTmux(sshd.user, 'list-panes', '-t', renamed)).trim().split('\n').length, 2);

      // Attach in a terminal: tmux draws its screen, the session shows as attached.
      const term = await bridge.call('TmuxAttachSession', host, renamed, 100, 30);
      assert.match(term, new RegExp(`^${host}-term-\\d+$`));
      await bridge.waitEvent(`terminal:data:${term}`);
      await until(async () => (await mine())[0]?.attached === true);
      const mark = bridge.mark();
      await bridge.call('TerminalInput', term, 'echo "A=$((20+3))="\r');
      await bridge.waitText(`terminal:data:${term}`, 'A=23=', { since: mark });
      await bridge.call('CloseTerminal', term);
      // Closing the terminal detaches; the session keeps running.
      await until(async () => (await mine())[0]?.attached === false);

      assert.equal(await bridge.call('TmuxKillSession', host, renamed), null);
      assert.deepEqual(await mine(), []);
      assert.match(
        await bridge.callError('TmuxKillSession', host, renamed),
        /^command failed: Process exited with status 1 — (can't find session|no server running)/,
      );
      const gone = await bridge.call('TmuxGetActiveWindow', host, `missing ${tag}`);
      assert.deepEqual(gone, { session: '', window: '' });

      // A host with tmux_auto_attach opens its terminals in that tmux session.
      const auto = `e2e auto ${tag}`;
      const autoHost = await bridge.call('SaveHost', hostRecord(sshd, 'tmux auto', { tmux_auto_attach: true, tmux_session_name: auto }));
      await bridge.call('Connect', autoHost);
      const autoTerm = await bridge.call('OpenTerminal', autoHost, 80, 24);
      await until(async () => (await mine()).some((s) => s.name === auto && s.attached));
      await bridge.call('CloseTerminal', autoTerm);
      await bridge.call('TmuxKillSession', host, auto);
      await bridge.call('Disconnect', autoHost);

      // The local host has no SSH connection to run tmux on.
      const local = await localHostId(bridge);
      await bridge.call('Connect', local);
      assert.match(await bridge.callError('TmuxAvailable', local), /local/);
      assert.match(await bridge.callError('TmuxAttachSession', local, 'x', 80, 24), /local/);
    } finally {
      for (const n of [name, renamed, dollarListed, `e2e auto ${tag}`]) await userTmux(sshd.user, 'kill-session', '-t', n).catch(() => {});
    }
  });

  it('archives: zip, unzip, gzip, gunzip and untar with blanks, quotes, ; and $ in the paths', async () => {
    const host = hosts.password;
    const base = `${work}/arc it's "$HOME"; x`;
    const src = `${base}/src 'a' $b`;
    assert.equal(await bridge.call('SFTPMkDir', host, src), null);
    await bridge.call('SFTPWriteFile', host, `${src}/a.txt`, 'alpha\n');

    // zip -r stores the absolute source without its leading "/".
    const zip = `${base}/pack "z" $y.zip`;
    assert.equal(await bridge.call('SFTPZip', host, src, zip), null);
    assert.ok(existsSync(zip));
    const out = `${base}/out $u`;
    assert.equal(await bridge.call('SFTPUnzip', host, zip, out, false), null, 'unzip creates the folder');
    const extracted = path.join(out, src, 'a.txt');
    assert.equal(await readFile(extracted, 'utf8'), 'alpha\n');
    await bridge.call('SFTPWriteFile', host, extracted, 'changed\n');
    assert.equal(await bridge.call('SFTPUnzip', host, zip, out, false), null, '-n skips existing files');
    assert.equal(await readFile(extracted, 'utf8'), 'changed\n');
    assert.equal(await bridge.call('SFTPUnzip', host, zip, out, true), null);
    assert.equal(await readFile(extracted, 'utf8'), 'alpha\n', '-o overwrites');
    // An empty destination is the archive's own folder.
    await bridge.call('SFTPUnzip', host, zip, '', true);
    assert.equal(await readFile(path.join(base, src, 'a.txt'), 'utf8'), 'alpha\n');

    const g = `${base}/g 'f' $z.txt`;
    await bridge.call('SFTPWriteFile', host, g, 'gamma\n');
    assert.equal(await bridge.call('SFTPGzip', host, g), null);
    assert.ok(!existsSync(g) && existsSync(`${g}.gz`));
    assert.equal(await bridge.call('SFTPGunzip', host, `${g}.gz`, true), null);
    assert.ok(existsSync(g) && existsSync(`${g}.gz`), 'gunzip -k keeps the archive');
    assert.equal(await readFile(g, 'utf8'), 'gamma\n');
    await bridge.call('SFTPDelete', host, g);
    assert.equal(await bridge.call('SFTPGunzip', host, `${g}.gz`, false), null);
    assert.ok(existsSync(g) && !existsSync(`${g}.gz`));
    assert.match(
      await bridge.callError('SFTPGzip', host, `${base}/missing 'm'`),
      /^command failed: Process exited with status 1 — gzip: .*missing 'm'.*No such file/,
    );

    // A gzip-compressed tar made here, uploaded, unpacked there.
    const local = await dirs.make('tar');
    const inner = `t 'x' $d`;
    await mkdir(path.join(local, inner));
    await writeFile(path.join(local, inner, 'b.txt'), 'beta\n');
    await run('tar', ['-czf', path.join(local, 'a.tgz'), '-C', local, inner]);
    const tgz = `${base}/arch 'w' $t.tar.gz`;
    await bridge.call('SFTPUpload', host, path.join(local, 'a.tgz'), tgz, 'tar-upload');
    assert.match(
      await bridge.callError('SFTPUntar', host, tgz, `${base}/no such $dir`, false),
      /^command failed: Process exited with status 2 — tar: /,
      'tar does not create the destination',
    );
    const dest = `${base}/untar $t`;
    await bridge.call('SFTPMkDir', host, dest);
    assert.equal(await bridge.call('SFTPUntar', host, tgz, dest, false), null);
    assert.equal(await readFile(path.join(dest, inner, 'b.txt'), 'utf8'), 'beta\n');
    assert.match(
      await bridge.callError('SFTPUntar', host, tgz, dest, false),
      /^command failed: Process exited with status 2 — .*b\.txt/s,
      '--keep-old-files refuses existing files',
    );
    assert.equal(await bridge.call('SFTPUntar', host, tgz, dest, true), null);
    // An empty destination is the archive's folder.
    assert.equal(await bridge.call('SFTPUntar', host, tgz, '', true), null);
    assert.equal(await readFile(path.join(base, inner, 'b.txt'), 'utf8'), 'beta\n');
  });

  it('Disconnect closes the connection and its terminals; IsConnected follows', async () => {
    const host = hosts.password;
    const term = await bridge.call('OpenTerminal', host, 80, 24);
    assert.equal(await bridge.call('IsConnected', host), true);
    assert.equal(await bridge.call('Disconnect', host), null);
    assert.equal(await bridge.call('IsConnected', host), false);
    assert.equal(await bridge.callError('TerminalInput', term, 'ls\r'), `terminal ${term} not found`);
    assert.equal(await bridge.callError('OpenTerminal', host, 80, 24), `not connected to host ${host}`);
    assert.equal(await bridge.callError('TmuxListSessions', host), `not connected to host ${host}`);
    assert.equal(await bridge.callError('SFTPZip', host, '/a', '/b.zip'), `not connected to host ${host}`);
    assert.equal(await bridge.call('Disconnect', host), null, 'a second Disconnect does nothing');

    // Connecting again needs no trust decision; the other hosts stayed connected.
    assert.equal(await bridge.call('Connect', host), null);
    assert.equal(await bridge.call('IsConnected', host), true);
    for (const auth of ['key', 'agent', 'cert']) assert.equal(await bridge.call('IsConnected', hosts[auth]), true, auth);

    // DeleteHost of a connected host disconnects it; the local host cannot be deleted.
    assert.equal(await bridge.call('DeleteHost', hosts.key), null);
    assert.equal(await bridge.call('IsConnected', hosts.key), false);
    assert.match(await bridge.callError('GetHost', hosts.key), /^host not found: /);
    assert.equal(await bridge.callError('DeleteHost', await localHostId(bridge)), 'the local connection cannot be deleted');
  });
});
