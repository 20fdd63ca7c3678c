// A small Node client of the back end's browser-mode bridge, for tests that
// drive the bound methods without a page:
//
//   const backend = await startBackend(dirs, { env: { SSH_AUTH_SOCK: sock } });
//   const bridge = await BridgeClient.connect(backend.address);
//   const id = await bridge.call('SaveHost', { name: 'h', host: '127.0.0.1', ... });
//   await bridge.call('Connect', id);               // throws Error(<the error text>)
//   const mark = bridge.mark();
//   await bridge.waitEvent('transfer:progress:t1', ([p]) => p.transferred === p.total, { since: mark });
//   await bridge.waitText(`terminal:data:${term}`, /ready/, { since: mark });
//
// Every event is kept from the moment the socket opens, so a wait never misses
// one that arrived before it was asked for; `since` (from mark()) skips older ones.

import { existsSync } from 'node:fs';

import { Backend, backendBin, frontendRequire } from './lib.mjs';

const WebSocket = frontendRequire('ws');

/** An error that a bound method answered; `message` is the back end's text, unchanged. */
export class BridgeError extends Error {
  constructor(method, text) {
    super(text);
    this.name = 'BridgeError';
    this.method = method;
  }
}

export class BridgeClient {
  #ws;
  #nextId = 1;
  #pending = new Map(); // call id → {resolve, reject, method}
  #waiters = new Set(); // () => boolean: re-checked on every new event
  #closed = null; // the reason, once the socket is gone

  /** Every event received, in order: {name, args}. */
  events = [];

  /** Bytes of binary messages received (terminal output, for a client connected with `binary`). */
  binaryBytes = 0;
  // The last bytes of them and the newest message, for waitBinaryText.
  #binaryTail = Buffer.alloc(0);
  #binaryLatest = Buffer.alloc(0);
  #acked = 0;
  #ackAlways = false;

  constructor(ws) {
    this.#ws = ws;
    ws.on('message', (data, isBinary) => (isBinary ? this.#onBinary(data) : this.#onFrame(data.toString('utf8'))));
    ws.on('close', (code) => this.#fail(`bridge socket closed (code ${code})`));
    ws.on('error', (err) => this.#fail(`bridge socket error: ${err.message}`));
  }

  /**
   * Opens ws://127.0.0.1:PORT/bridge?token=TOKEN with the served origin, as the
   * page does. `address` is what Backend.address() resolves with.
   */
  static connect(address, { origin = address.origin, token = address.token, timeoutMs = 10_000, binary = false } = {}) {
    // With `binary`, terminal output comes in binary messages that the client
    // must acknowledge (ack), as the page takes it.
    const url = `ws://127.0.0.1:${address.port}/bridge?token=${encodeURIComponent(token)}${binary ? '&binary=1' : ''}`;
    return new Promise((resolve, reject) => {
      const ws = new WebSocket(url, { origin, maxPayload: 256 * 1024 * 1024 });
      const timer = setTimeout(() => {
        ws.terminate();
        reject(new Error(`bridge did not open within ${timeoutMs} ms`));
      }, timeoutMs);
      ws.once('open', () => {
        clearTimeout(timer);
        resolve(new BridgeClient(ws));
      });
      // A refused upgrade: the HTTP status the server answered.
      ws.once('unexpected-response', (_req, res) => {
        clearTimeout(timer);
        ws.terminate();
        const err = new Error(`bridge refused the upgrade: HTTP ${res.statusCode}`);
        err.statusCode = res.statusCode;
        reject(err);
      });
      ws.once('error', (err) => {
        clearTimeout(timer);
        reject(err);
      });
    });
  }

  /** Calls a bound method; resolves with its result (null for none), rejects with a BridgeError carrying its text. */
  call(method, ...args) {
    if (this.#closed) return Promise.reject(new Error(`${method}: ${this.#closed}`));
    const id = this.#nextId++;
    return new Promise((resolve, reject) => {
      this.#pending.set(id, { resolve, reject, method });
      this.#ws.send(JSON.stringify({ id, method, args }), (err) => {
        if (err && this.#pending.delete(id)) reject(new Error(`${method}: send failed: ${err.message}`));
      });
    });
  }

  /** Resolves with the error text of a call that must fail; rejects if it succeeds. */
  async callError(method, ...args) {
    try {
      const result = await this.call(method, ...args);
      throw new Error(`${method} succeeded (${JSON.stringify(result)}) where an error was expected`);
    } catch (err) {
      if (err instanceof BridgeError) return err.message;
      throw err;
    }
  }

  /** The position after the last event received so far, for `since`. */
  mark() {
    return this.events.length;
  }

  /** The events named `name` received from position `since` on. */
  eventsNamed(name, since = 0) {
    return this.events.slice(since).filter((e) => e.name === name);
  }

  /**
   * Resolves with the first event named `name`, from position `since` on, whose
   * args satisfy predicate(args, event); waits for it when none has arrived yet.
   */
  waitEvent(name, predicate = () => true, { since = 0, timeoutMs = 15_000 } = {}) {
    let scanned = since;
    return this.#wait(
      () => {
        for (; scanned < this.events.length; scanned++) {
          const e = this.events[scanned];
          if (e.name === name && predicate(e.args, e)) return { value: e };
        }
        return null;
      },
      timeoutMs,
      () => `no event ${name} matching ${predicate} within ${timeoutMs} ms`,
    );
  }

  /** The first text argument of every event named `name` from `since` on, joined. */
  text(name, since = 0) {
    return this.eventsNamed(name, since)
      .map((e) => e.args[0])
      .join('');
  }

  /**
   * Resolves with the joined text of the events named `name` (from `since` on)
   * once it matches `test` (a RegExp or a string it must contain).
   */
  waitText(name, test, { since = 0, timeoutMs = 15_000 } = {}) {
    // The text grows as events arrive: a string is looked for only where it could newly
    // end (the tail of the text so far plus each new chunk), so long output stays cheap.
    const parts = [];
    let tail = '';
    let found = false;
    let scanned = since;
    return this.#wait(
      () => {
        for (; scanned < this.events.length; scanned++) {
          const e = this.events[scanned];
          if (e.name !== name) continue;
          const chunk = String(e.args[0]);
          parts.push(chunk);
          if (typeof test === 'string' && !found) {
            const seen = tail + chunk;
            found = seen.includes(test);
            tail = seen.slice(Math.max(0, seen.length - test.length + 1));
          }
        }
        const hit = typeof test === 'string' ? found : test.test(parts.join(''));
        return hit ? { value: parts.join('') } : null;
      },
      timeoutMs,
      () => `${name} text did not match ${test} within ${timeoutMs} ms; it is:\n${JSON.stringify(this.text(name, since).slice(-2000))}`,
    );
  }

  /** Closes the socket; calls still waiting reject. */
  async close() {
    if (this.#ws.readyState === WebSocket.CLOSED) return;
    const closed = new Promise((resolve) => this.#ws.once('close', resolve));
    this.#ws.close();
    const timer = setTimeout(() => this.#ws.terminate(), 2000);
    await closed;
    clearTimeout(timer);
  }

  /** Acknowledges every binary message received so far, and from now on each one as it arrives. */
  ackAlways() {
    this.#ackAlways = true;
    this.#ackReceived();
  }

  #ackReceived() {
    const bytes = this.binaryBytes - this.#acked;
    if (bytes === 0) return;
    this.#acked = this.binaryBytes;
    this.#ws.send(JSON.stringify({ ack: bytes }));
  }

  /** Resolves once binary messages have brought at least `bytes` bytes in all. */
  waitBinaryBytes(bytes, { timeoutMs = 15_000 } = {}) {
    return this.#wait(
      () => this.binaryBytes >= bytes && { value: this.binaryBytes },
      timeoutMs,
      () => `binary messages: ${this.binaryBytes} of ${bytes} bytes`,
    );
  }

  /** Resolves once `text` (at most 256 bytes) is in the newest binary message or a later one. */
  waitBinaryText(text, { timeoutMs = 15_000 } = {}) {
    const needle = Buffer.from(text);
    return this.#wait(
      () => this.#binaryLatest.length > 0 && this.#binaryLatest.includes(needle) && { value: true },
      timeoutMs,
      () => `binary messages: no ${JSON.stringify(text)} after ${this.binaryBytes} bytes`,
    );
  }

  #onBinary(data) {
    this.binaryBytes += data.length;
    // The tail of the one before: a text cut between two messages is found too.
    this.#binaryLatest = Buffer.concat([this.#binaryTail, data]);
    this.#binaryTail = this.#binaryLatest.subarray(Math.max(0, this.#binaryLatest.length - 256));
    if (this.#ackAlways) this.#ackReceived();
    for (const w of [...this.#waiters]) w();
  }

  #wait(check, timeoutMs, describe) {
    const first = check();
    if (first) return Promise.resolve(first.value);
    if (this.#closed) return Promise.reject(new Error(`${describe()}: ${this.#closed}`));
    return new Promise((resolve, reject) => {
      const waiter = (failure) => {
        if (failure) {
          finish();
          reject(new Error(`${describe()}: ${failure}`));
          return;
        }
        const hit = check();
        if (hit) {
          finish();
          resolve(hit.value);
        }
      };
      const timer = setTimeout(() => {
        finish();
        reject(new Error(describe()));
      }, timeoutMs);
      const finish = () => {
        clearTimeout(timer);
        this.#waiters.delete(waiter);
      };
      this.#waiters.add(waiter);
    });
  }

  #onFrame(text) {
    let msg;
    try {
      msg = JSON.parse(text);
    } catch {
      this.#fail(`bridge sent a frame that is not JSON: ${String(text).slice(0, 200)}`);
      return;
    }
    if (typeof msg.event === 'string') {
      this.events.push({ name: msg.event, args: Array.isArray(msg.args) ? msg.args : [] });
      for (const w of [...this.#waiters]) w();
      return;
    }
    const call = this.#pending.get(msg.id);
    if (!call) return;
    this.#pending.delete(msg.id);
    if ('error' in msg) call.reject(new BridgeError(call.method, msg.error));
    else call.resolve(msg.result ?? null);
  }

  #fail(reason) {
    if (this.#closed) return;
    this.#closed = reason;
    for (const [, call] of this.#pending) call.reject(new Error(`${call.method}: ${reason}`));
    this.#pending.clear();
    for (const w of [...this.#waiters]) w(reason);
  }
}

/**
 * Starts `kelvorssh --serve` (KELVORSSH_BIN) with a fresh HOME and
 * XDG_CONFIG_HOME from `dirs` (a TempDirs) and waits for its address.
 * Resolves with {backend, address, home}.
 */
export async function startBackend(dirs, { env = {}, prefix = 'bridge' } = {}) {
  const bin = backendBin();
  if (!existsSync(bin)) throw new Error(`back end not found at ${bin}: build it, or point KELVORSSH_BIN at it`);
  const home = await dirs.make(`${prefix}-home`);
  const configHome = await dirs.make(`${prefix}-config`);
  const backend = Backend.start({ bin, home, configHome, env });
  try {
    const address = await backend.address();
    return { backend, address, home, configHome };
  } catch (err) {
    await backend.stop();
    throw err;
  }
}

/** A host record for the fixture server with the given authentication. */
export function hostRecord(sshd, name, fields = {}) {
  return {
    name,
    host: '127.0.0.1',
    port: sshd.port,
    username: sshd.user,
    auth_type: 'password',
    password: sshd.password,
    ...fields,
  };
}

/**
 * Saves a host and connects it, accepting the server's key on first contact
 * (the page's trust flow: Connect → "UNKNOWN_HOST:" → TrustHost → Connect).
 * Resolves with the host id.
 */
export async function saveAndConnect(bridge, sshd, name, fields = {}) {
  const id = await bridge.call('SaveHost', hostRecord(sshd, name, fields));
  try {
    await bridge.call('Connect', id);
  } catch (err) {
    if (!(err instanceof BridgeError) || !err.message.startsWith('UNKNOWN_HOST:')) throw err;
    await bridge.call('TrustHost', '127.0.0.1', sshd.port);
    await bridge.call('Connect', id);
  }
  return id;
}

/** The id of the built-in local host (auth_type "local"). */
export async function localHostId(bridge) {
  const hosts = (await bridge.call('ListHosts')) ?? [];
  const local = hosts.find((h) => h.auth_type === 'local');
  if (!local) throw new Error(`no local host among ${JSON.stringify(hosts)}`);
  return local.id;
}
