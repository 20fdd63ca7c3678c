// Headless Chromium driven over the DevTools protocol with nothing but
// Runtime, Page, Emulation and Input: no Network domain and no injected
// scripts. A browser automation library enables network tracking on every
// page, and Chromium then copies every WebSocket frame the page receives to
// the automation client, which for a page streaming tens of MiB of terminal
// output costs more than the page's own work; a user's browser pays nothing
// of that, so the page benchmarks measure here.

import { spawn } from 'node:child_process';
import { CHROMIUM_ARGS, CHROMIUM_PATH, frontendRequire } from '../tests/e2e/lib.mjs';

const WebSocket = frontendRequire('ws');

// The switches an automation library passes so that a headless page is not
// throttled as a background one.
const QUIET_ARGS = [
  '--headless',
  '--hide-scrollbars',
  '--mute-audio',
  '--disable-background-timer-throttling',
  '--disable-backgrounding-occluded-windows',
  '--disable-renderer-backgrounding',
  '--disable-extensions',
  '--no-default-browser-check',
];

export class CdpBrowser {
  static async launch(userDataDir) {
    const proc = spawn(CHROMIUM_PATH, [...CHROMIUM_ARGS, ...QUIET_ARGS, '--remote-debugging-port=0', `--user-data-dir=${userDataDir}`, 'about:blank'], {
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    const endpoint = await new Promise((resolve, reject) => {
      let err = '';
      const onData = (d) => {
        err += d;
        const m = /DevTools listening on (ws:\/\/\S+)/.exec(err);
        if (m) {
          proc.stderr.off('data', onData);
          proc.stderr.resume();
          resolve(m[1]);
        }
      };
      proc.stderr.on('data', onData);
      proc.once('exit', (code) => reject(new Error(`chromium exited (${code}) before it listened: ${err.slice(-500)}`)));
    });
    const ws = new WebSocket(endpoint, { perMessageDeflate: false, maxPayload: 1 << 30 });
    await new Promise((resolve, reject) => {
      ws.once('open', resolve);
      ws.once('error', reject);
    });
    return new CdpBrowser(proc, ws);
  }

  constructor(proc, ws) {
    this.proc = proc;
    this.ws = ws;
    this.next = 1;
    this.pending = new Map();
    this.listeners = new Set();
    ws.on('message', (data) => {
      const msg = JSON.parse(data.toString());
      if (msg.id === undefined) {
        for (const l of this.listeners) l(msg);
        return;
      }
      const p = this.pending.get(msg.id);
      if (!p) return;
      this.pending.delete(msg.id);
      if (msg.error) p.reject(new Error(`${p.method}: ${msg.error.message}`));
      else p.resolve(msg.result);
    });
    ws.on('close', () => {
      for (const p of this.pending.values()) p.reject(new Error(`${p.method}: the browser closed`));
      this.pending.clear();
    });
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.next++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.ws.send(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }));
    });
  }

  /** Resolves with the first event `method` of `sessionId` for which `pred` holds. */
  waitEvent(method, sessionId, pred = () => true) {
    return new Promise((resolve) => {
      const l = (msg) => {
        if (msg.method === method && msg.sessionId === sessionId && pred(msg.params)) {
          this.listeners.delete(l);
          resolve(msg.params);
        }
      };
      this.listeners.add(l);
    });
  }

  async newPage(width, height) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new CdpPage(this, targetId, sessionId);
    await page.send('Page.enable');
    await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 2000))]);
    } catch {
      // Already gone.
    }
    this.ws.close();
    if (this.proc.exitCode === null) {
      const exited = new Promise((r) => this.proc.once('exit', r));
      this.proc.kill('SIGKILL');
      await exited;
    }
  }
}

export class CdpPage {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  /** Navigates and resolves once the page's load event has fired. */
  async goto(url) {
    const loaded = this.browser.waitEvent('Page.loadEventFired', this.sessionId);
    const { errorText } = await this.send('Page.navigate', { url });
    if (errorText) throw new Error(`navigate to ${url}: ${errorText}`);
    await loaded;
  }

  /** Runs fn(arg) (or a script given as a string) in the page, awaiting a returned promise; returns its JSON value. */
  evaluate(fn, arg) {
    if (typeof fn === 'string') return this.run(fn);
    return this.run(`(${fn})(${arg === undefined ? '' : JSON.stringify(arg)})`);
  }

  /** Calls fn(arg) on each animation frame until it returns a truthy value, which it returns. */
  waitFor(fn, arg, timeoutMs = 20_000) {
    // Built as one expression: the page's content security policy may forbid eval.
    return this.run(`new Promise((resolve, reject) => {
      const f = (${fn});
      const arg = ${arg === undefined ? 'undefined' : JSON.stringify(arg)};
      const deadline = performance.now() + ${timeoutMs};
      const check = () => {
        const v = f(arg);
        if (v) resolve(v instanceof Node ? true : v);
        else if (performance.now() > deadline) reject(new Error(${JSON.stringify(`not met within ${timeoutMs} ms: ${fn}`)}));
        else requestAnimationFrame(check);
      };
      check();
    })`);
  }

  async run(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(`in the page: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
    return r.result.value;
  }

  /** A key as a user types it: keydown (with its text) and keyup. */
  async press(ch) {
    const code = `Key${ch.toUpperCase()}`;
    const vk = ch.toUpperCase().charCodeAt(0);
    await this.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ch, code, text: ch, unmodifiedText: ch, windowsVirtualKeyCode: vk });
    await this.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ch, code, windowsVirtualKeyCode: vk });
  }

  close() {
    return this.browser.send('Target.closeTarget', { targetId: this.targetId });
  }
}
