// The forwards panel against the real back end and a real OpenSSH server
// (sshd.mjs): a local forward saved in the panel, started, carrying bytes to
// a local echo server with its figures on the row, and stopped, after which
// its port refuses; a remote forward started from the panel; the question
// before a forward listens beyond loopback; the Active section emptied when
// the host disconnects.
//
// Needs root (the server runs as root). Run from frontend/:
//   KELVORSSH_BIN=../build/kelvorssh node --test ../tests/e2e/forwards.test.mjs

import assert from 'node:assert/strict';
import net from 'node:net';
import { after, afterEach, before, beforeEach, describe, it } from 'node:test';
import { appPerTest, saveTrustedHost, until } from './lib.mjs';
import { Sshd } from './sshd.mjs';

const needsRoot = process.getuid && process.getuid() !== 0 ? 'the sshd fixture needs root' : false;

/** A TCP echo server on 127.0.0.1; resolves with {port, close()}. */
async function echoServer() {
  const sockets = new Set();
  const server = net.createServer((s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
    s.on('error', () => {});
    s.pipe(s);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    port: server.address().port,
    close: () =>
      new Promise((resolve) => {
        for (const s of sockets) s.destroy();
        server.close(() => resolve());
      }),
  };
}

/** A port nothing listens on right now. */
async function freePort() {
  const s = net.createServer();
  await new Promise((resolve) => s.listen(0, '127.0.0.1', resolve));
  const { port } = s.address();
  await new Promise((resolve) => s.close(resolve));
  return port;
}

/** Connects to 127.0.0.1:port; resolves with the socket, rejects with the connect error. */
function dial(port) {
  return new Promise((resolve, reject) => {
    const s = net.connect(port, '127.0.0.1');
    s.once('connect', () => resolve(s));
    s.once('error', reject);
  });
}

/** Sends text over a new connection and resolves with what came back once as much arrived. */
async function roundTrip(port, text) {
  const s = await dial(port);
  try {
    return await new Promise((resolve, reject) => {
      let got = '';
      s.setEncoding('utf8');
      s.on('data', (d) => {
        got += d;
        if (got.length >= text.length) resolve(got);
      });
      s.once('error', reject);
      s.once('end', () => resolve(got));
      s.write(text);
    });
  } finally {
    s.destroy();
  }
}

describe('forwards panel against the test SSH server', { timeout: 240_000, skip: needsRoot }, () => {
  let sshd;
  let echo;
  let app;
  let page;

  before(async () => {
    sshd = await Sshd.start();
    echo = await echoServer();
  });

  after(async () => {
    await echo?.close();
    await sshd?.stop();
  });

  appPerTest((a) => {
    app = a;
    page = a?.page;
  });

  const hostRow = (name) => page.getByTestId('host-row').filter({ hasText: name });
  const view = () => page.locator('[data-testid="tab-body"][data-visible="1"] [data-testid="forwards-view"]');

  /** A password host for the server, its key trusted, connected from the list; resolves with its id. */
  async function connectHost(name) {
    const id = await saveTrustedHost(page, sshd, name);
    await hostRow(name).dblclick();
    await page.locator('[data-testid="terminal-view"][data-ready="1"]').waitFor({ timeout: 20_000 });
    return id;
  }

  /** Opens the host's forwards tab from its menu. */
  async function openForwards(name) {
    await hostRow(name).click({ button: 'right' });
    await page.getByTestId('hm-forwards').click();
    await view().waitFor();
    await view().getByRole('heading', { name: 'Port Forwards' }).waitFor();
  }

  /** Fills the form (opened with New Forward) and saves it. */
  async function saveForm(v) {
    const f = view().getByTestId('forward-form');
    await f.waitFor();
    if (v.direction === 'remote') await f.getByTestId('forward-direction-remote').click();
    if (v.label !== undefined) await f.getByPlaceholder('e.g. MySQL tunnel').fill(v.label);
    if (v.localHost !== undefined) await f.getByPlaceholder('127.0.0.1').fill(v.localHost);
    await f.getByPlaceholder('8080').fill(String(v.localPort));
    await f.getByPlaceholder('localhost').fill(v.remoteHost);
    await f.getByPlaceholder('3306').fill(String(v.remotePort));
    await f.getByRole('button', { name: 'Save Forward' }).click();
  }

  const notice = () => view().getByTestId('forwards-notice');

  it('saves a local forward, starts it, carries bytes with figures on its row, and stops it', async () => {
    await connectHost('fwd-host');
    await openForwards('fwd-host');
    const v = view();
    await v.getByText('No saved port forwards yet.').waitFor();
    await v.getByText('Click "New Forward" to add one.').waitFor();

    await v.getByRole('button', { name: 'New Forward' }).click();
    await v.getByRole('heading', { name: 'New Port Forward' }).waitFor();
    // The checks, in their order.
    await saveForm({ localPort: '0', remoteHost: '  ', remotePort: '1' });
    assert.equal(await v.getByTestId('forward-form-error').textContent(), 'Remote host is required.');
    await saveForm({ localPort: '65536', remoteHost: '127.0.0.1', remotePort: '1' });
    assert.equal(await v.getByTestId('forward-form-error').textContent(), 'Local port must be 1–65535.');
    await saveForm({ localPort: '1', remoteHost: '127.0.0.1', remotePort: 'abc' });
    assert.equal(await v.getByTestId('forward-form-error').textContent(), 'Remote port must be 1–65535.');

    const port = await freePort();
    await saveForm({ localHost: '', localPort: ` ${port}`, remoteHost: '127.0.0.1', remotePort: echo.port });
    await v.getByTestId('forward-form').waitFor({ state: 'detached' });
    assert.equal(await notice().textContent(), 'Port forward saved');
    await v.getByRole('heading', { name: 'Saved (1)' }).waitFor();
    const row = v.getByTestId('forward-saved-row');
    assert.equal(await row.getByTestId('forward-title').textContent(), `${port} → 127.0.0.1:${echo.port}`);
    assert.equal(await row.getByTestId('forward-detail').textContent(), `Local → Remote · 127.0.0.1:${port} ⇒ 127.0.0.1:${echo.port}`);

    await row.getByRole('button', { name: 'Start' }).click();
    await v.getByTestId('forwards-active').waitFor();
    await until(async () => (await notice().textContent()) === 'Forward started');
    assert.equal(await row.getAttribute('data-running'), '1');
    await row.getByRole('button', { name: 'Stop' }).waitFor();

    // Bytes both ways through the forward; the row shows the open connection and the counts.
    const held = await dial(port);
    const text = 'x'.repeat(5000);
    const echoed = new Promise((resolve) => {
      let got = 0;
      held.on('data', (d) => {
        got += d.length;
        if (got >= text.length) resolve(got);
      });
    });
    held.write(text);
    assert.equal(await echoed, 5000);
    const stats = v.getByTestId('forwards-active').getByTestId('forward-stats');
    await until(async () => (await stats.textContent().catch(() => '')) === '1 connection · ↑ 4.88 KiB · ↓ 4.88 KiB', 10_000);
    held.destroy();
    await until(async () => (await stats.textContent()).startsWith('0 connections'), 10_000);
    assert.equal(await roundTrip(port, 'hello through the tunnel'), 'hello through the tunnel');

    await v.getByTestId('forwards-active').getByRole('button', { name: 'Stop' }).click();
    await v.getByTestId('forwards-active').waitFor({ state: 'detached' });
    await until(async () => (await notice().textContent()) === 'Forward stopped');
    await row.getByRole('button', { name: 'Start' }).waitFor();
    await assert.rejects(dial(port), { code: 'ECONNREFUSED' });

    // Edit keeps the definition; Delete asks with Confirm and ✕.
    await row.getByRole('button', { name: 'Edit' }).click();
    await v.getByRole('heading', { name: 'Edit Port Forward' }).waitFor();
    await v.getByPlaceholder('e.g. MySQL tunnel').fill('echo tunnel');
    await v.getByRole('button', { name: 'Update Forward' }).click();
    await until(async () => (await notice().textContent()) === 'Port forward updated');
    assert.equal(await row.getByTestId('forward-title').textContent(), 'echo tunnel');
    await row.getByRole('button', { name: 'Delete' }).click();
    await row.getByRole('button', { name: '✕' }).click();
    await row.getByRole('button', { name: 'Delete' }).click();
    await row.getByRole('button', { name: 'Confirm' }).click();
    await until(async () => (await notice().textContent()) === 'Deleted');
    await v.getByText('No saved port forwards yet.').waitFor();
  });

  it('starts a remote forward from the panel', async () => {
    await connectHost('rfwd-host');
    await openForwards('rfwd-host');
    const v = view();
    const serverPort = await freePort();
    await v.getByRole('button', { name: 'New Forward' }).click();
    await saveForm({ direction: 'remote', label: 'back to echo', localPort: echo.port, remoteHost: 'localhost', remotePort: serverPort });
    const row = v.getByTestId('forward-saved-row');
    assert.equal(await row.getByTestId('forward-detail').textContent(), `Remote → Local · 127.0.0.1:${echo.port} ⇒ localhost:${serverPort}`);
    await row.getByRole('button', { name: 'Start' }).click();
    await v.getByTestId('forwards-active').waitFor({ timeout: 20_000 });
    assert.equal(await v.getByTestId('forward-active-row').getByTestId('forward-title').textContent(), 'back to echo');
    // The server listens on that port now and carries connections back to the echo server.
    assert.equal(await roundTrip(serverPort, 'from the server side'), 'from the server side');
    await row.getByRole('button', { name: 'Stop' }).click();
    await v.getByTestId('forwards-active').waitFor({ state: 'detached' });
  });

  it('asks before a forward listens beyond loopback; auto-start forwards start after connecting and report failures', async () => {
    await connectHost('wide-host');
    await openForwards('wide-host');
    const v = view();
    const port = await freePort();
    await v.getByRole('button', { name: 'New Forward' }).click();
    await saveForm({ localHost: '0.0.0.0', localPort: port, remoteHost: '127.0.0.1', remotePort: echo.port });
    const ask = page.getByTestId('forward-exposure');
    await ask.getByText('Other computers on your network will be able to connect through this forward.').waitFor();
    await page.getByTestId('forward-exposure-cancel').click();
    await ask.waitFor({ state: 'detached' });
    assert.equal(await v.getByTestId('forward-saved-row').count(), 0);
    await v.getByTestId('forward-auto-start').check();
    await v.getByRole('button', { name: 'Save Forward' }).click();
    await page.getByTestId('forward-exposure-ok').click();
    const row = v.getByTestId('forward-saved-row');
    await row.waitFor();
    assert.match(await row.getByTestId('forward-detail').textContent(), new RegExp(`· 0\\.0\\.0\\.0:${port} ⇒`));
    assert.equal(await row.locator('.auto').textContent(), '(auto)');

    // A second auto-start definition whose port is taken on this computer.
    const taken = net.createServer();
    await new Promise((resolve) => taken.listen(0, '127.0.0.1', resolve));
    await v.getByRole('button', { name: 'New Forward' }).click();
    await v.getByTestId('forward-auto-start').check();
    await saveForm({ label: 'busy port', localPort: taken.address().port, remoteHost: '127.0.0.1', remotePort: echo.port });
    await v.getByRole('heading', { name: 'Saved (2)' }).waitFor();

    // Disconnecting from the list closes the host's tabs; connecting again starts the flagged forwards.
    await hostRow('wide-host').click({ button: 'right' });
    await page.getByTestId('hm-disconnect').click();
    await v.waitFor({ state: 'detached' });
    await hostRow('wide-host').dblclick();
    const failure = page.getByTestId('notification').filter({ hasText: 'Could not start the forward busy port of wide-host: local forward: bind 127.0.0.1:' });
    await failure.waitFor({ timeout: 20_000 });
    assert.equal(await failure.getAttribute('data-kind'), 'error');
    assert.equal(await roundTrip(port, 'auto'), 'auto');
    await openForwards('wide-host');
    await v.getByTestId('forwards-active').waitFor();
    assert.equal(await v.getByTestId('forward-active-row').count(), 1);
    await new Promise((resolve) => taken.close(resolve));
  });
});
