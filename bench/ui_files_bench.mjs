#!/usr/bin/env node
// Benchmarks of the file browser in headless Chromium against
// `kelvorssh --serve` and the throw-away OpenSSH server on loopback
// (tests/e2e/sshd.mjs, needs root):
//
//   a. a remote folder of 10,000 entries: from the double-click on it to its
//      first rows drawn, median of N (target < 500 ms); then scrolling it to
//      its end one step per frame: frame times (smooth: p95 under 33 ms);
//   b. a 1 GiB download started from the page (toolbar button to the banner
//      gone) against the same SFTPDownload called straight over the bridge,
//      interleaved runs, medians; ratio = direct / page (target >= 0.9); and
//      the progress events per second each transfer sent;
//   c. keystroke to echo in a terminal tab of the same host while the page
//      downloads: median and p99 (target p99 < 50 ms).
//
//   node bench/ui_files_bench.mjs [BINARY] [--dist] [--entries N] [--opens N] [--size-mib N] [--runs N] [--keys N]
//
// BINARY defaults to $KELVORSSH_BIN, else build/kelvorssh; nothing is built.
// With --dist the page is frontend/dist served through a loopback proxy.
// The browser is driven over the DevTools protocol (bench/cdp_browser.mjs).

import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { existsSync } from 'node:fs';
import { mkdir, rm, truncate, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { Backend, TempDirs, repoRoot, startDistProxy } from '../tests/e2e/lib.mjs';
import { Sshd } from '../tests/e2e/sshd.mjs';
import { CdpBrowser } from './cdp_browser.mjs';
import { median, medianRange, percentile, ratios } from './bench_stats.mjs';

function parseArgs(argv) {
  const o = { bin: process.env.KELVORSSH_BIN || 'build/kelvorssh', dist: false, entries: 10_000, opens: 7, sizeMiB: 1024, runs: 3, keys: 100 };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--dist') o.dist = true;
    else if (a === '--entries') o.entries = Number(argv[++i]);
    else if (a === '--opens') o.opens = Number(argv[++i]);
    else if (a === '--size-mib') o.sizeMiB = Number(argv[++i]);
    else if (a === '--runs') o.runs = Number(argv[++i]);
    else if (a === '--keys') o.keys = Number(argv[++i]);
    else if (a.startsWith('--')) throw new Error(`unknown option ${a}`);
    else o.bin = a;
  }
  o.bin = path.resolve(repoRoot, o.bin);
  return o;
}

const ms = (x) => `${x.toFixed(1)} ms`;

// Page-side helpers, installed once: events as a user's input makes them.
const HELPERS = `
  window.__b = {
    q: (s) => document.querySelector(s),
    fire(el, type, init = {}) {
      el.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, view: window, button: type === 'contextmenu' ? 2 : 0, ...init }));
    },
    typePath(side, value) {
      const input = document.querySelector('[data-testid="' + side + '-path"]');
      input.value = value;
      input.dispatchEvent(new Event('input', { bubbles: true }));
      input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    },
    frame: () => new Promise((r) => requestAnimationFrame(() => r(performance.now()))),
  };
`;

async function connectAndOpen(page, sshd) {
  const hostId = await page.evaluate(
    (h) => window.__kelvor.SaveHost({ name: 'bench', host: '127.0.0.1', port: h.port, username: h.user, auth_type: 'password', password: h.password }),
    { port: sshd.port, user: sshd.user, password: sshd.password },
  );
  const first = await page.evaluate((id) => window.__kelvor.call('Connect', id).then(() => '', (e) => e.message), hostId);
  if (first.startsWith('UNKNOWN_HOST:')) await page.evaluate((port) => window.__kelvor.call('TrustHost', '127.0.0.1', port), sshd.port);
  else if (first) throw new Error(`connect: ${first}`);
  await page.evaluate(() => window.__kelvor.reload());
  await page.waitFor(() => document.body?.dataset.ready === '1');
  await page.evaluate(HELPERS);
  const row = `[data-testid="host-row"][data-host-id="${hostId}"]`;
  await page.waitFor((s) => document.querySelector(s), row);
  await page.evaluate((s) => window.__b.fire(window.__b.q(s), 'dblclick'), row);
  await page.waitFor(() => document.querySelector('[data-testid="terminal-view"][data-ready="1"]'), undefined, 30_000);
  const termId = await page.evaluate(() => document.querySelector('[data-testid="terminal-view"][data-ready="1"]').getAttribute('data-terminal-id'));
  await page.evaluate((s) => window.__b.fire(window.__b.q(s), 'contextmenu'), row);
  await page.waitFor(() => document.querySelector('[data-testid="hm-sftp"]'));
  await page.evaluate(() => window.__b.q('[data-testid="hm-sftp"]').click());
  await page.waitFor(() => document.querySelector('[data-testid="remote-pane"][data-path="/"]'), undefined, 20_000);
  return { hostId, termId };
}

async function goTo(page, side, p) {
  await page.evaluate(([s, v]) => window.__b.typePath(s, v), [side, p]);
  await page.waitFor(
    ([s, v]) => document.querySelector(`[data-testid="${s}-pane"][data-path="${v}"]`) && !document.querySelector(`[data-testid="${s}-loading"]`),
    [side, p],
    30_000,
  );
}

/** a: double-click on the big folder to its first rows drawn; then the scroll to its end. */
async function bigFolder(page, parent, opens) {
  const times = [];
  for (let i = 0; i < opens; i++) {
    await goTo(page, 'remote', parent);
    const t = await page.evaluate(async (want) => {
      const row = document.querySelector('[data-testid="remote-row"][data-name="many"]');
      let t0 = 0;
      document.addEventListener('dblclick', () => (t0 = performance.now()), { capture: true, once: true });
      window.__b.fire(row, 'dblclick');
      await new Promise((resolve) => {
        const check = () => (document.querySelector(`[data-testid="remote-pane"][data-path="${want}"] [data-testid="remote-row"]`) ? resolve() : requestAnimationFrame(check));
        check();
      });
      // The frame that shows them.
      const t1 = await window.__b.frame();
      return t1 - t0;
    }, `${parent}/many`);
    times.push(t);
  }
  const scroll = await page.evaluate(async () => {
    const el = document.querySelector('[data-testid="remote-pane"] .scroll');
    const frames = [];
    let last = await window.__b.frame();
    while (el.scrollTop + el.clientHeight < el.scrollHeight - 1) {
      el.scrollTop += 240;
      const now = await window.__b.frame();
      frames.push(now - last);
      last = now;
    }
    await window.__b.frame();
    const rows = [...el.querySelectorAll('[data-testid="remote-row"]')].map((r) => r.dataset.name);
    return { frames, lastRow: rows.at(-1), drawn: rows.length };
  });
  return { times, scroll };
}

/** b: the same download straight over the bridge. */
function directDownload(page, hostId, remote, local) {
  return page.evaluate(
    async ([h, r, l]) => {
      const id = crypto.randomUUID();
      let events = 0;
      const off = window.__kelvor.subscribe(`transfer:progress:${id}`, () => events++);
      const t0 = performance.now();
      await window.__kelvor.call('SFTPDownload', h, r, l, id);
      const took = performance.now() - t0;
      off?.();
      return { took, events };
    },
    [hostId, remote, local],
  );
}

/** b: the toolbar's download of the selected file, until the banner has gone. */
async function pageDownload(page, localDir, name) {
  await page.evaluate((n) => window.__b.fire(document.querySelector(`[data-testid="remote-row"][data-name="${n}"]`), 'click'), name);
  return page.evaluate(async () => {
    const button = document.querySelector('[data-testid="download-button"]');
    const t0 = performance.now();
    button.click();
    await new Promise((resolve) => {
      const check = () => (document.querySelector('[data-testid="transfer-banner"]') ? setTimeout(check, 5) : resolve());
      setTimeout(check, 5);
    });
    return performance.now() - t0;
  });
}

/** c: keystrokes typed into the host's terminal tab while the sftp tab downloads. */
async function echoDuringDownload(page, termId, count, startDownload) {
  const sel = `[data-testid="terminal-view"][data-terminal-id="${termId}"]`;
  const showTab = (type) =>
    page.evaluate((t) => {
      const body = document.querySelector(`[data-testid="tab-body"][data-tab-type="${t}"]`);
      const tab = [...document.querySelectorAll('[data-testid="tab"]')].find((x) => x.dataset.tabId === body.dataset.tabId);
      tab.click();
    }, type);
  await page.evaluate((id) => window.__kelvor.call('TerminalInput', id, 'clear\r'), termId);
  await page.evaluate(() => {
    window.__keyTimes = [];
    document.addEventListener('keydown', (e) => e.key.length === 1 && window.__keyTimes.push(performance.now()), true);
  });
  const times = [];
  let typed = '';
  let downloads = 0;
  while (times.length < count && downloads < 20) {
    await showTab('sftp');
    await startDownload();
    downloads++;
    await showTab('terminal');
    await page.evaluate((s) => document.querySelector(s).querySelector('textarea').focus(), sel);
    while (times.length < count && (await page.evaluate(() => !!document.querySelector('[data-testid="transfer-banner"]')))) {
      if (typed.length === 40) {
        await page.evaluate((id) => window.__kelvor.call('TerminalInput', id, '\u0015'), termId);
        await page.waitFor((s) => !/[a-z]{5}$/.test(document.querySelector(s).querySelector('.xterm-rows > div').textContent.replace(/\u00a0/g, ' ').trimEnd()), sel);
        typed = '';
      }
      const ch = String.fromCharCode(97 + (times.length % 26));
      typed += ch;
      await page.evaluate(
        ([s, expected]) => {
          const el = document.querySelector(s);
          const row = () => el.querySelector('.xterm-rows > div').textContent.replace(/\u00a0/g, ' ').trimEnd();
          window.__echo = new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
              obs.disconnect();
              reject(new Error(`no echo of ${expected}: ${row()}`));
            }, 5000);
            const obs = new MutationObserver(() => {
              if (row().endsWith(expected)) {
                obs.disconnect();
                clearTimeout(timer);
                resolve(performance.now());
              }
            });
            obs.observe(el.querySelector('.xterm-rows'), { childList: true, subtree: true, characterData: true });
          });
        },
        [sel, typed],
      );
      await page.press(ch);
      times.push(await page.evaluate(async () => (await window.__echo) - window.__keyTimes.at(-1)));
    }
    // Let the running download end before the next starts.
    await page.waitFor(() => !document.querySelector('[data-testid="transfer-banner"]'), undefined, 120_000);
  }
  await page.evaluate((id) => window.__kelvor.call('TerminalInput', id, '\u0015'), termId);
  return { times, downloads };
}

async function main() {
  const o = parseArgs(process.argv.slice(2));
  if (!existsSync(o.bin)) throw new Error(`no binary at ${o.bin}: build it first`);
  if (process.getuid && process.getuid() !== 0) throw new Error('the sshd fixture needs root');
  const dirs = new TempDirs();
  let sshd;
  let backend;
  let browser;
  let proxy;
  let work;
  try {
    sshd = await Sshd.start();
    const home = await dirs.make('home');
    backend = Backend.start({ bin: o.bin, home, configHome: await dirs.make('config') });
    let address = await backend.address();
    if (o.dist) {
      proxy = await startDistProxy(address);
      address = { ...address, url: proxy.url };
    }
    work = `/home/${sshd.user}/kelvor-files-bench-${randomBytes(4).toString('hex')}`;
    await mkdir(`${work}/many`, { recursive: true });
    for (let i = 1; i <= o.entries; i++) await writeFile(`${work}/many/f${String(i).padStart(5, '0')}.txt`, '');
    await writeFile(`${work}/big.bin`, '');
    await truncate(`${work}/big.bin`, o.sizeMiB * 1024 * 1024);
    execFileSync('chown', ['-R', `${sshd.user}:`, work]);
    const localDir = path.join(home, 'downloads');
    await mkdir(localDir);

    browser = await CdpBrowser.launch(await dirs.make('profile'));
    const page = await browser.newPage(1400, 900);
    await page.goto(address.url);
    await page.waitFor(() => document.body?.dataset.ready === '1');
    const { hostId, termId } = await connectAndOpen(page, sshd);
    console.log(`machine shared with other work; SSH to the test server on 127.0.0.1:${sshd.port}`);

    // a.
    const { times, scroll } = await bigFolder(page, work, o.opens);
    console.log(`a. ${o.entries}-entry folder, double-click to first rows drawn, ${times.length} opens: ${times.map((t) => t.toFixed(0)).join(', ')} ms`);
    console.log(`   median (min–max) ${medianRange(times)} ms (target median < 500 ms)`);
    console.log(
      `   scroll to the end: ${scroll.frames.length} frames, median ${ms(median(scroll.frames))}, p95 ${ms(percentile(scroll.frames, 95))}, max ${ms(Math.max(...scroll.frames))}; ${scroll.drawn} rows in the page at the end, last ${scroll.lastRow}`,
    );

    // b.
    await goTo(page, 'remote', work);
    await goTo(page, 'local', localDir);
    const mib = o.sizeMiB;
    const direct = [];
    const viaPage = [];
    for (let r = 0; r < o.runs; r++) {
      const d = await directDownload(page, hostId, `${work}/big.bin`, path.join(localDir, 'direct.bin'));
      await rm(path.join(localDir, 'direct.bin'), { force: true });
      const p = await pageDownload(page, localDir, 'big.bin');
      await rm(path.join(localDir, 'big.bin'), { force: true });
      direct.push(d.took);
      viaPage.push(p);
      console.log(`   run ${r + 1}: direct ${ms(d.took)} (${d.events} progress events, ${(d.events / (d.took / 1000)).toFixed(0)}/s), page ${ms(p)}`);
    }
    const rate = (t) => mib / (t / 1000);
    const whole = (x) => x.toFixed(0);
    console.log(`b. ${mib} MiB download, median (min–max): direct SFTPDownload ${medianRange(direct)} ms (${medianRange(direct.map(rate), whole)} MiB/s), from the page ${medianRange(viaPage)} ms (${medianRange(viaPage.map(rate), whole)} MiB/s)`);
    console.log(`   ratio (direct / page) run by run: ${medianRange(ratios(direct, viaPage), (x) => x.toFixed(2))} (target >= 0.9)`);

    // c.
    const startDownload = async () => {
      await rm(path.join(localDir, 'big.bin'), { force: true });
      await page.evaluate(() => window.__b.fire(document.querySelector('[data-testid="remote-row"][data-name="big.bin"]'), 'click'));
      await page.evaluate(() => document.querySelector('[data-testid="download-button"]').click());
      await page.waitFor(() => document.querySelector('[data-testid="transfer-banner"]'));
    };
    const echo = await echoDuringDownload(page, termId, o.keys, startDownload);
    console.log(
      `c. keystroke to echo during the download, ${echo.times.length} keys over ${echo.downloads} downloads: median ${ms(median(echo.times))}, p99 ${ms(percentile(echo.times, 99))}, max ${ms(Math.max(...echo.times))} (target p99 < 50 ms)`,
    );
  } finally {
    await browser?.close();
    await proxy?.close();
    await backend?.stop();
    await sshd?.stop();
    if (work) await rm(work, { recursive: true, force: true });
    await dirs.cleanup();
  }
}

main().catch((err) => {
  console.error(err.stack ?? String(err));
  process.exit(1);
});
