// The back end's port forwards through browser mode, against the throw-away
// OpenSSH server (tests/fixture/start-sshd.sh, needs root), with a loopback
// echo server of the test as the far end. Parts 7.1, 7.2.
//
//   cd frontend && KELVORSSH_BIN=../build/kelvorssh node --test ../tests/e2e/bridge_forward.test.mjs

import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import net from 'node:net';
import { after, before, describe, it } from 'node:test';

import { BridgeClient, hostRecord, localHostId, saveAndConnect, startBackend } from './bridge_client.mjs';
import { TempDirs, until } from './lib.mjs';
import { Sshd } from './sshd.mjs';

/** A TCP port that was free a moment ago on 127.0.0.1. */
function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

/** A loopback server that sends back everything it receives; counts its connections. */
async function startEcho() {
  const sockets = new Set();
  const server = net.createServer((s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
    s.on('error', () => {});
    s.pipe(s);
  });
  let connections = 0;
  server.on('connection', () => connections++);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    port: server.address().port,
    get connections() {
      return connections;
    },
    close: () =>
      new Promise((resolve) => {
        for (const s of sockets) s.destroy();
        server.close(() => resolve());
      }),
  };
}

/** Sends payload to 127.0.0.1:port and resolves with the same number of bytes read back. */
function roundTrip(port, payload, timeoutMs = 15_000) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let got = 0;
    const sock = net.connect(port, '127.0.0.1');
    const timer = setTimeout(() => {
      sock.destroy();
      reject(new Error(`echo through port ${port}: ${got} of ${payload.length} bytes within ${timeoutMs} ms`));
    }, timeoutMs);
    sock.on('connect', () => sock.write(payload));
    sock.on('data', (d) => {
      chunks.push(d);
      got += d.length;
      if (got >= payload.length) {
        clearTimeout(timer);
        sock.end();
        resolve(Buffer.concat(chunks));
      }
    });
    sock.on('error', (err) => {
      clearTimeout(timer);
      reject(err);
    });
    sock.on('close', () => {
      clearTimeout(timer);
      if (got < payload.length) reject(new Error(`echo through port ${port}: closed after ${got} of ${payload.length} bytes`));
    });
  });
}

/** Resolves with the error code of a connect to 127.0.0.1:port ("ECONNREFUSED"), or "connected". */
function connectOutcome(port) {
  return new Promise((resolve) => {
    const sock = net.connect(port, '127.0.0.1');
    sock.once('connect', () => {
      sock.destroy();
      resolve('connected');
    });
    sock.once('error', (err) => resolve(err.code));
  });
}

async function assertEchoes(port, size = 64 * 1024) {
  const payload = randomBytes(size);
  const back = await roundTrip(port, payload);
  assert.ok(back.equals(payload), `the ${size} bytes came back unchanged through port ${port}`);
}

describe('port forwards through the bridge', { timeout: 120_000 }, () => {
  const dirs = new TempDirs();
  let sshd;
  let echo;
  let backend;
  let bridge;
  let host;

  before(async () => {
    sshd = await Sshd.start();
    echo = await startEcho();
    let address;
    ({ backend, address } = await startBackend(dirs));
    bridge = await BridgeClient.connect(address);
    // Trust the server's key once, then start from a disconnected host.
    host = await saveAndConnect(bridge, sshd, 'forwards');
    await bridge.call('Disconnect', host);
  });

  after(async () => {
    try {
      await bridge?.close();
      await backend?.stop();
    } finally {
      await echo?.close();
      await sshd?.stop();
      await dirs.cleanup();
    }
  });

  let localPort;
  let savedLocal; // the stored local forward's id
  let runningLocal; // its running id

  it('a saved local forward with auto start starts on Connect and carries traffic', async () => {
    localPort = await freePort();
    const cfg = {
      host_id: host,
      label: 'echo',
      direction: 'local',
      local_host: '',
      local_port: localPort,
      remote_host: '127.0.0.1',
      remote_port: echo.port,
      auto_start: true,
    };
    savedLocal = await bridge.call('SaveForward', cfg);
    assert.match(savedLocal, /^[0-9a-f-]{36}$/);
    const stored = await bridge.call('ListForwards', host);
    assert.equal(stored.length, 1);
    assert.equal(stored[0].id, savedLocal);
    assert.equal(stored[0].local_host, '127.0.0.1', 'an empty local host is stored as 127.0.0.1');
    assert.equal(stored[0].auto_start, true);

    assert.equal(await bridge.call('ListActiveForwards', host), null, 'a host that is not connected lists null');
    assert.equal(await connectOutcome(localPort), 'ECONNREFUSED');

    assert.equal(await bridge.call('Connect', host), null);
    const active = await bridge.call('ListActiveForwards', host);
    assert.equal(active.length, 1, JSON.stringify(active));
    runningLocal = active[0].fwd_id;
    assert.match(runningLocal, new RegExp(`^${host}-fwd-\\d+$`));
    assert.equal(active[0].config.id, savedLocal);
    assert.equal(active[0].config.direction, 'local');
    assert.equal(active[0].config.local_port, localPort);
    assert.equal(active[0].config.remote_port, echo.port);

    const before = echo.connections;
    await assertEchoes(localPort);
    await assertEchoes(localPort, 2 * 1024 * 1024);
    // Several connections at once, each carried on its own channel.
    await Promise.all([1, 2, 3, 4].map(() => assertEchoes(localPort, 100_000)));
    assert.equal(echo.connections, before + 6);
  });

  it('StopForward stops it (connection refused), StartForward starts it again', async () => {
    assert.equal(await bridge.call('StopForward', runningLocal), null);
    assert.equal(await connectOutcome(localPort), 'ECONNREFUSED');
    assert.deepEqual(await bridge.call('ListActiveForwards', host), []);
    assert.equal(await bridge.call('StopForward', runningLocal), null, 'stopping twice is harmless');
    assert.equal(await bridge.call('StopForward', 'no-such-forward'), null);

    const [cfg] = await bridge.call('ListForwards', host);
    const id = await bridge.call('StartForward', host, cfg);
    assert.match(id, new RegExp(`^${host}-fwd-\\d+$`));
    assert.notEqual(id, runningLocal, 'ids are never reused');
    await assertEchoes(localPort);
    assert.deepEqual(
      (await bridge.call('ListActiveForwards', host)).map((f) => [f.fwd_id, f.config.id]),
      [[id, savedLocal]],
    );
    // The same local port twice: the bind fails and nothing is registered.
    assert.match(
      await bridge.callError('StartForward', host, cfg),
      new RegExp(`^local forward: bind 127\\.0\\.0\\.1:${localPort}: `),
    );
    assert.equal((await bridge.call('ListActiveForwards', host)).length, 1);
    runningLocal = id;
  });

  it('an empty local host binds on 127.0.0.1 and stays empty in the running config', async () => {
    const port = await freePort();
    const cfg = { host_id: host, direction: 'local', local_port: port, remote_host: '127.0.0.1', remote_port: echo.port };
    const id = await bridge.call('StartForward', host, cfg);
    await assertEchoes(port);
    const info = (await bridge.call('ListActiveForwards', host)).find((f) => f.fwd_id === id);
    assert.equal(info.config.local_port, port);
    assert.ok(!('local_host' in info.config), JSON.stringify(info.config));
    await bridge.call('StopForward', id);
  });

  it('StopForward closes the connections it carries; a target that is down closes each connection', async () => {
    const port = await freePort();
    const cfg = { host_id: host, direction: 'local', local_port: port, remote_host: '127.0.0.1', remote_port: echo.port };
    const id = await bridge.call('StartForward', host, cfg);
    // A connection that is carried and kept open.
    const sock = net.connect(port, '127.0.0.1');
    const closed = new Promise((resolve) => sock.once('close', resolve));
    sock.on('error', () => {});
    const first = new Promise((resolve) => sock.once('data', resolve));
    sock.write('ping');
    assert.equal((await first).toString(), 'ping');
    await bridge.call('StopForward', id);
    await closed; // the test's timeout bounds this wait

    // Nothing listens on the target: every accepted connection is closed, the forward keeps accepting.
    const down = await freePort();
    const id2 = await bridge.call('StartForward', host, { ...cfg, remote_port: down });
    for (let i = 0; i < 2; i++) {
      await assert.rejects(roundTrip(port, Buffer.from('x')), /closed after 0 of 1 bytes|ECONNRESET|EPIPE/);
    }
    assert.ok((await bridge.call('ListActiveForwards', host)).some((f) => f.fwd_id === id2));
    await bridge.call('StopForward', id2);
  });

  it('a remote forward carries traffic from the server side to the local echo server', async () => {
    const remotePort = await freePort();
    const cfg = {
      host_id: host,
      direction: 'remote',
      local_host: '127.0.0.1',
      local_port: echo.port,
      remote_host: '',
      remote_port: remotePort,
      auto_start: false,
    };
    const saved = await bridge.call('SaveForward', cfg);
    const id = await bridge.call('StartForward', host, { ...cfg, id: saved });
    assert.match(id, new RegExp(`^${host}-fwd-\\d+$`));
    // The server listens on remotePort (this machine) and the traffic comes back through the connection.
    await assertEchoes(remotePort);
    await assertEchoes(remotePort, 1024 * 1024);
    const active = await bridge.call('ListActiveForwards', host);
    assert.deepEqual(active.map((f) => f.fwd_id).sort(), [runningLocal, id].sort());
    assert.equal(active.find((f) => f.fwd_id === id).config.direction, 'remote');

    assert.equal(await bridge.call('StopForward', id), null);
    // The server cancels its listener ("cancel-tcpip-forward").
    await until(async () => (await connectOutcome(remotePort)) === 'ECONNREFUSED');
    assert.deepEqual((await bridge.call('ListActiveForwards', host)).map((f) => f.fwd_id), [runningLocal]);

    // A privileged port: OpenSSH refuses it to a user that is not root.
    assert.match(
      await bridge.callError('StartForward', host, { ...cfg, remote_port: 1000 }),
      /^remote forward: server rejected port 1000: /,
    );

    // The stored definition stays until deleted.
    assert.equal(await bridge.call('DeleteForward', saved), null);
    assert.deepEqual((await bridge.call('ListForwards', host)).map((f) => f.id), [savedLocal]);
  });

  it('DeleteForward removes the definition; the running forward keeps going until stopped', async () => {
    assert.equal(await bridge.call('DeleteForward', savedLocal), null);
    assert.deepEqual((await bridge.call('ListForwards', host)) ?? [], []);
    assert.equal((await bridge.call('ListActiveForwards', host)).length, 1);
    await assertEchoes(localPort);

    // Disconnect stops every forward of the host; a new Connect starts none (nothing stored any more).
    await bridge.call('Disconnect', host);
    assert.equal(await connectOutcome(localPort), 'ECONNREFUSED');
    assert.equal(await bridge.call('ListActiveForwards', host), null);
    await bridge.call('Connect', host);
    assert.deepEqual(await bridge.call('ListActiveForwards', host), []);
    assert.equal(await connectOutcome(localPort), 'ECONNREFUSED');
  });

  it('refuses forwards on the local host, on a host that is not connected, and with an unknown direction', async () => {
    const cfg = { host_id: host, direction: 'local', local_port: await freePort(), remote_host: '127.0.0.1', remote_port: echo.port };
    const local = await localHostId(bridge);
    await bridge.call('Connect', local);
    assert.equal(
      await bridge.callError('StartForward', local, { ...cfg, host_id: local }),
      'port forwarding needs an SSH connection; the local host has none',
    );
    assert.equal(
      await bridge.callError('StartForward', local, { ...cfg, host_id: local, direction: 'remote' }),
      'port forwarding needs an SSH connection; the local host has none',
    );
    assert.deepEqual(await bridge.call('ListActiveForwards', local), []);

    const other = await bridge.call('SaveHost', hostRecord(sshd, 'never connected'));
    assert.equal(await bridge.callError('StartForward', other, { ...cfg, host_id: other }), `not connected to host ${other}`);
    assert.equal(
      await bridge.callError('StartForward', other, { ...cfg, host_id: other, direction: 'sideways' }),
      `not connected to host ${other}`,
      'the connection is checked before the direction',
    );
    assert.equal(await bridge.callError('StartForward', host, { ...cfg, direction: 'sideways' }), 'unknown forward direction: sideways');
    assert.equal(await connectOutcome(cfg.local_port), 'ECONNREFUSED', 'nothing was left listening');
  });

  it('a start that overlaps a Disconnect leaves nothing listening', async () => {
    const port = await freePort();
    const cfg = { host_id: host, direction: 'local', local_port: port, remote_host: '127.0.0.1', remote_port: echo.port };
    for (let i = 0; i < 5; i++) {
      await bridge.call('Connect', host);
      const [started] = await Promise.allSettled([bridge.call('StartForward', host, cfg), bridge.call('Disconnect', host)]);
      if (started.status === 'rejected') assert.equal(started.reason.message, `not connected to host ${host}`);
      assert.equal(await bridge.call('ListActiveForwards', host), null);
      assert.equal(await connectOutcome(port), 'ECONNREFUSED', `round ${i}: ${started.status}`);
    }
  });

  it('DeleteHost of a connected host stops its forwards first', async () => {
    await bridge.call('Connect', host);
    const port = await freePort();
    await bridge.call('StartForward', host, { host_id: host, direction: 'local', local_port: port, remote_host: '127.0.0.1', remote_port: echo.port });
    await assertEchoes(port);
    assert.equal(await bridge.call('DeleteHost', host), null);
    assert.equal(await connectOutcome(port), 'ECONNREFUSED');
    assert.equal(await bridge.call('IsConnected', host), false);
    assert.equal(await bridge.call('ListActiveForwards', host), null);
  });
});
