// Shared pieces of the browser end-to-end tests: starting a back end (the real
// one or the stub), launching Chromium, temporary folders and clean-up.
//
// Packages come from frontend/node_modules; run these tests with
// `cd frontend && npm run e2e`.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { afterEach, beforeEach } from 'node:test';
import { fileURLToPath } from 'node:url';

export const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '../..');
export const frontendDir = path.join(repoRoot, 'frontend');
// The built page: frontend/dist, or the folder in KELVORSSH_PAGE_DIR (a build of one's own).
export const distDir = process.env.KELVORSSH_PAGE_DIR ? path.resolve(process.env.KELVORSSH_PAGE_DIR) : path.join(frontendDir, 'dist');

export const frontendRequire = createRequire(path.join(frontendDir, 'package.json'));

export const CHROMIUM_PATH = process.env.KELVORSSH_CHROMIUM || '/usr/bin/chromium';
export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

const ADDRESS_LINE = /^KelvorSSH UI: (http:\/\/127\.0\.0\.1:(\d+)\/#token=(\S+))$/;

/** Parses the back end's first stdout line; null when it is not the address line. */
export function parseAddressLine(line) {
  const m = ADDRESS_LINE.exec(line);
  if (!m) return null;
  return { url: m[1], port: Number(m[2]), token: m[3], origin: `http://127.0.0.1:${m[2]}` };
}

/** Fresh temporary folders, all removed by cleanup(). */
export class TempDirs {
  #dirs = [];
  async make(prefix) {
    const dir = await mkdtemp(path.join(tmpdir(), `kelvor-e2e-${prefix}-`));
    this.#dirs.push(dir);
    return dir;
  }
  async cleanup() {
    const dirs = this.#dirs.splice(0);
    await Promise.all(dirs.map((d) => rm(d, { recursive: true, force: true, maxRetries: 3 })));
  }
}

/**
 * A back-end process started as `BIN --serve --port 0` with its own HOME and
 * XDG_CONFIG_HOME; keeps the tail of its output for error messages.
 */
export class Backend {
  constructor(child) {
    this.child = child;
    this.output = '';
    this.spawnError = null;
    this.exited = new Promise((resolve) => {
      child.once('exit', (code, signal) => resolve({ code, signal }));
      // A process that could not be started at all emits 'error' and no 'exit'.
      child.once('error', (err) => {
        this.spawnError = err;
        this.output += `\ncannot start ${child.spawnfile}: ${err.message}`;
        resolve({ code: null, signal: null, error: err.message });
      });
    });
    // Everything up to the first newline on stdout, for address().
    this.head = '';
    const keep = (chunk) => {
      this.output = (this.output + chunk).slice(-8000);
    };
    child.stdout.setEncoding('utf8');
    child.stderr.setEncoding('utf8');
    child.stdout.on('data', (chunk) => {
      if (!this.head.includes('\n')) this.head += chunk;
      keep(chunk);
    });
    child.stderr.on('data', keep);
  }

  static start({ bin, home, configHome, extraArgs = [], env = {} }) {
    if (!existsSync(bin)) {
      throw new Error(`back end not found at ${bin}: build it first, or point KELVORSSH_BIN at it`);
    }
    const childEnv = { ...process.env, HOME: home, XDG_CONFIG_HOME: configHome, ...env };
    // Everything else the back end may write falls back to the temporary HOME.
    for (const name of ['XDG_DATA_HOME', 'XDG_STATE_HOME', 'XDG_CACHE_HOME']) delete childEnv[name];
    const args = ['--serve', '--port', '0', ...extraArgs];
    const isScript = /\.m?js$/.test(bin);
    const child = spawn(isScript ? process.execPath : bin, isScript ? [bin, ...args] : args, {
      cwd: home,
      env: childEnv,
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    return new Backend(child);
  }

  get running() {
    return !this.spawnError && this.child.exitCode === null && this.child.signalCode === null;
  }

  /** The first stdout line, parsed; fails if the process exits or stays silent. */
  address(timeoutMs = 30_000) {
    return new Promise((resolve, reject) => {
      const finish = (fn, value) => {
        clearTimeout(timer);
        this.child.stdout.off('data', check);
        this.child.off('exit', onExit);
        fn(value);
      };
      const check = () => {
        const nl = this.head.indexOf('\n');
        if (nl < 0) return;
        const line = this.head.slice(0, nl).replace(/\r$/, '');
        const parsed = parseAddressLine(line);
        if (parsed) finish(resolve, parsed);
        else finish(reject, new Error(`unexpected first line from the back end: ${JSON.stringify(line)}`));
      };
      const onExit = (code, signal) =>
        finish(
          reject,
          new Error(`back end exited (code ${code}, signal ${signal}) before printing its address:\n${this.output}`),
        );
      const timer = setTimeout(
        () => finish(reject, new Error(`back end printed no address within ${timeoutMs} ms:\n${this.output}`)),
        timeoutMs,
      );
      this.child.stdout.on('data', check);
      this.child.once('exit', onExit);
      this.exited.then(() => {
        if (this.spawnError) onExit(null, null);
      });
      check();
      if (!this.running) onExit(this.child.exitCode, this.child.signalCode);
    });
  }

  /** Resolves with {code, signal} once the process has exited; rejects after timeoutMs. */
  waitExit(timeoutMs) {
    let timer;
    const timeout = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`back end still running ${timeoutMs} ms later:\n${this.output}`)), timeoutMs);
    });
    return Promise.race([this.exited, timeout]).finally(() => clearTimeout(timer));
  }

  /** SIGTERM, then SIGKILL if it lingers. For clean-up; tests check the exit themselves. */
  async stop() {
    if (!this.running) return;
    this.child.kill('SIGTERM');
    try {
      await this.waitExit(10_000);
    } catch {
      this.child.kill('SIGKILL');
      await this.exited;
    }
  }
}

export function backendBin() {
  const bin = process.env.KELVORSSH_BIN || 'build/kelvorssh';
  return path.resolve(repoRoot, bin);
}

/** A Chromium with a fresh profile in userDataDir, and its first page. */
export async function launchBrowser(userDataDir) {
  const { chromium } = frontendRequire('playwright-core');
  const context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: CHROMIUM_ARGS,
  });
  const page = context.pages()[0] ?? (await context.newPage());
  return { context, page };
}

/**
 * Records what a page does that a test should know about: uncaught errors,
 * console errors, and any request that leaves the back end's origin.
 */
export function watchPage(page, origin) {
  const seen = { pageErrors: [], consoleErrors: [], outsideRequests: [], webSockets: [] };
  const wsOrigin = origin.replace(/^http/, 'ws');
  page.on('pageerror', (err) => seen.pageErrors.push(err.message));
  page.on('console', (msg) => {
    if (msg.type() === 'error') seen.consoleErrors.push(msg.text());
  });
  page.on('websocket', (ws) => {
    seen.webSockets.push(ws.url());
    if (!ws.url().startsWith(`${wsOrigin}/`)) seen.outsideRequests.push(ws.url());
  });
  page.on('request', (req) => {
    const url = req.url();
    if (!url.startsWith(`${origin}/`) && !url.startsWith('data:')) seen.outsideRequests.push(url);
  });
  return seen;
}

/** Waits until the page has loaded its data; fails fast with the page's own error. */
export async function waitReady(page, timeout = 20_000) {
  await page.waitForSelector('body[data-ready="1"], body[data-load-error]', { state: 'attached', timeout });
  const error = await page.evaluate(() => document.body.dataset.loadError ?? null);
  if (error !== null) throw new Error(`page could not load its data: ${error}`);
}

/** The host rows shown in the sidebar, as plain data. */
export function hostRows(page) {
  return page.$$eval('[data-testid="host-list"] [data-testid="host-row"]', (rows) =>
    rows.map((r) => ({
      id: r.getAttribute('data-host-id'),
      host: r.getAttribute('data-host'),
      authType: r.getAttribute('data-auth-type'),
      name: r.querySelector('[data-testid="host-name"]')?.textContent.trim() ?? null,
      address: r.querySelector('[data-testid="host-address"]')?.textContent.trim() ?? null,
    })),
  );
}

/**
 * Where to open the page of a started back end: its own address when the page
 * built into it is the one in frontend/dist, else a proxy that serves dist
 * (startDistProxy). Resolves with {url, origin, close()}.
 */
export async function pageAddress(address) {
  const { readFile } = await import('node:fs/promises');
  try {
    const [served, built] = await Promise.all([
      fetch(`${address.origin}/assets/app.js`).then((r) => (r.ok ? r.arrayBuffer() : null)),
      readFile(path.join(distDir, 'assets/app.js')),
    ]);
    if (served && Buffer.from(served).equals(built)) return { url: address.url, origin: address.origin, close: async () => {} };
  } catch {
    // Fall through to the proxy.
  }
  return startDistProxy(address);
}

const DIST_TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css' };

/**
 * A loopback server that serves the page ("/" and "/assets/...") from
 * frontend/dist, as it is now, and passes the bridge WebSocket through to the
 * back end (with the Origin the back end expects). The back end's built-in
 * copy of the page may be older than dist until the program is rebuilt.
 * Resolves with {origin, url, close()}; url carries the back end's token.
 */
export async function startDistProxy(address) {
  const http = await import('node:http');
  const net = await import('node:net');
  const { readFile } = await import('node:fs/promises');
  const sockets = new Set();
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://proxy');
    const rel = url.pathname === '/' ? 'index.html' : url.pathname.slice(1);
    const file = path.resolve(distDir, rel);
    if (req.method !== 'GET' || !file.startsWith(distDir + path.sep)) return res.writeHead(404).end();
    try {
      const body = await readFile(file);
      // No caching, as the back end serves it: every load compiles the script afresh.
      res
        .writeHead(200, { 'content-type': DIST_TYPES[path.extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' })
        .end(body);
    } catch {
      res.writeHead(404).end('not found');
    }
  });
  server.on('upgrade', (req, socket, head) => {
    const upstream = net.connect(address.port, '127.0.0.1');
    sockets.add(socket).add(upstream);
    const headers = { ...req.headers, host: `127.0.0.1:${address.port}`, origin: address.origin };
    const lines = [`${req.method} ${req.url} HTTP/1.1`, ...Object.entries(headers).map(([k, v]) => `${k}: ${v}`), '', ''];
    upstream.write(lines.join('\r\n'));
    if (head?.length) upstream.write(head);
    upstream.pipe(socket).pipe(upstream);
    const end = () => {
      socket.destroy();
      upstream.destroy();
    };
    socket.on('error', end).on('close', end);
    upstream.on('error', end).on('close', end);
  });
  server.on('connection', (s) => {
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    url: `${origin}/#token=${address.token}`,
    close: () =>
      new Promise((resolve) => {
        for (const s of sockets) s.destroy();
        server.close(() => resolve());
      }),
  };
}

/**
 * The real back end (KELVORSSH_BIN) with a fresh HOME and XDG_CONFIG_HOME
 * from dirs (a TempDirs), and its page loaded in a fresh Chromium, watched by
 * watchPage. Resolves with {home, backend, site, context, page, seen, close};
 * close() shuts the browser, the page server and the back end down (the
 * folders are left to dirs.cleanup()).
 */
export async function openApp(
  dirs,
  { width = 1400, height = 900, env = {}, home: givenHome, configHome, startupTabs = false } = {},
) {
  // home and configHome: the folders of an earlier run, to start again on the same data.
  const home = givenHome ?? (await dirs.make('home'));
  const config = configHome ?? (await dirs.make('config'));
  const app = { home, configHome: config, backend: Backend.start({ bin: backendBin(), home, configHome: config, env }) };
  app.close = async () => {
    await app.context?.close();
    await app.site?.close();
    await app.backend.stop();
  };
  try {
    const address = await app.backend.address();
    // A fresh data folder would open a local terminal at start; tests that do
    // not look at the start-up tabs begin without (startupTabs: true keeps them).
    if (!startupTabs && !givenHome) await presetSettings(address, { autoOpenTerminal: 'false', restoreTabsOnStart: 'false' });
    app.site = await pageAddress(address);
    ({ context: app.context, page: app.page } = await launchBrowser(await dirs.make('profile')));
    await app.page.setViewportSize({ width, height });
    app.seen = watchPage(app.page, app.site.origin);
    await app.page.goto(app.site.url);
    await waitReady(app.page);
  } catch (err) {
    await app.close();
    throw err;
  }
  return app;
}

/** Writes settings through the bridge before any page is open. */
export async function presetSettings(address, settings) {
  const { BridgeClient } = await import('./bridge_client.mjs');
  const bridge = await BridgeClient.connect(address);
  try {
    for (const [k, v] of Object.entries(settings)) await bridge.call('SetSetting', k, v);
  } finally {
    await bridge.close();
  }
}

/**
 * For a suite: a fresh back end and page (openApp) before each test, closed
 * after it, which fails the test if the page threw. set receives the app,
 * and undefined once it is closed.
 */
export function appPerTest(set) {
  let dirs;
  let app;
  beforeEach(async () => {
    dirs = new TempDirs();
    app = await openApp(dirs);
    set(app);
  });
  afterEach(async () => {
    try {
      if (app) assert.deepEqual(app.seen.pageErrors, []);
    } finally {
      await app?.close();
      app = undefined;
      set(undefined);
      await dirs.cleanup();
    }
  });
}

/**
 * A password host for the test server saved through the bridge, its key
 * trusted on the way (the first Connect fails with UNKNOWN_HOST), then the
 * page reloaded so that it lists the host. Resolves with the host's id.
 */
export async function saveTrustedHost(page, sshd, name, fields = {}) {
  const id = await page.evaluate(
    (h) => window.__kelvor.SaveHost(h),
    { name, host: '127.0.0.1', port: sshd.port, username: sshd.user, auth_type: 'password', password: sshd.password, ...fields },
  );
  const first = await page.evaluate((hostId) => window.__kelvor.call('Connect', hostId).then(() => 'connected', (e) => e.message), id);
  assert.match(first, /^UNKNOWN_HOST:/);
  await page.evaluate((port) => window.__kelvor.call('TrustHost', '127.0.0.1', port), sshd.port);
  await page.evaluate(() => window.__kelvor.reload());
  await waitReady(page);
  return id;
}

/** Polls fn every 50 ms until it returns a non-empty value (or true); fails after timeoutMs. */
export async function until(fn, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v && (!Array.isArray(v) || v.length)) return v;
    if (Date.now() > deadline) throw new Error(`condition not met within ${timeoutMs} ms: ${fn}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}
