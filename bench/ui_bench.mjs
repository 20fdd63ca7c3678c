#!/usr/bin/env node
// Benchmarks of the page in headless Chromium against `kelvorssh --serve`:
//
//   a. terminal output: `cat` of a 50 MiB text file in a terminal tab until
//      its last line shows, against the same bytes written into a bare
//      xterm.js (same version, font, options and size) in 4 KiB chunks in the
//      same browser; ratio = bare time / our time (target >= 0.8);
//   b. page start to interactive (the host list shown), each of N loads and
//      the median (target < 400 ms);
//   c. keystroke to echo in a terminal tab: median and p99 over N keystrokes
//      (target median < 15 ms).
//
// The terminals run over SSH to the throw-away OpenSSH server on loopback
// (tests/e2e/sshd.mjs, needs root), or in the built-in local host's shell
// with --local (or when not root).
//
//   node bench/ui_bench.mjs [BINARY] [--local] [--dist] [--size-mib N] [--loads N] [--keys N] [--runs N] [--cpu]
//
// --runs 0, --loads 0 and --keys 0 leave that measurement out. --cpu traces
// each output run and tells how much of it the page's main thread spent on
// the processor, how much waiting for one, and what the browser's other
// threads used (bench/trace_cpu.mjs); tracing slows both sides a little.
//
// BINARY defaults to $KELVORSSH_BIN, else build/kelvorssh. Nothing is built:
// the page measured is the one embedded in the binary, or with --dist the one
// in frontend/dist (or the folder in $KELVORSSH_PAGE_DIR) served through a
// loopback proxy (for trying page changes without rebuilding the binary; the
// proxy adds a hop to every frame).
// The browser is driven over the DevTools protocol without network tracking
// (bench/cdp_browser.mjs), as a user's browser runs the page.
// Packages come from frontend/node_modules (npm ci there first).

import { mkdtemp, readFile, rm, writeFile, chmod } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { randomBytes } from 'node:crypto';
import { Backend, TempDirs, distDir, frontendDir, repoRoot, startDistProxy } from '../tests/e2e/lib.mjs';
import { CdpBrowser } from './cdp_browser.mjs';
import { traceCpu } from './trace_cpu.mjs';
import { median, medianRange, percentile, ratios } from './bench_stats.mjs';

const WIDTH = 1400;
const HEIGHT = 900;

function parseArgs(argv) {
  const opts = { bin: process.env.KELVORSSH_BIN || 'build/kelvorssh', local: false, dist: false, sizeMiB: 50, loads: 7, keys: 120, runs: 3, cpu: false };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--local') opts.local = true;
    else if (a === '--dist') opts.dist = true;
    else if (a === '--cpu') opts.cpu = true;
    else if (a === '--size-mib') opts.sizeMiB = Number(argv[++i]);
    else if (a === '--loads') opts.loads = Number(argv[++i]);
    else if (a === '--keys') opts.keys = Number(argv[++i]);
    else if (a === '--runs') opts.runs = Number(argv[++i]);
    else if (a.startsWith('--')) throw new Error(`unknown option ${a}`);
    else opts.bin = a;
  }
  opts.bin = path.resolve(repoRoot, opts.bin);
  if (process.getuid && process.getuid() !== 0 && !opts.local) {
    console.log('not root: the terminals run in the local host shell (--local)');
    opts.local = true;
  }
  return opts;
}

const ms = (x) => `${x.toFixed(1)} ms`;

/** A text file of about sizeMiB MiB of 80-column lines whose last line is `marker`. */
async function makeTextFile(dir, sizeMiB, marker) {
  const line = (i) => `${String(i).padStart(8, '0')} the quick brown fox jumps over the lazy dog 0123456789 abcdefghij\n`;
  const parts = [];
  let bytes = 0;
  const target = sizeMiB * 1024 * 1024 - marker.length - 1;
  for (let i = 0; bytes < target; i++) {
    const l = line(i);
    parts.push(l);
    bytes += l.length;
  }
  parts.push(`${marker}\n`);
  const file = path.join(dir, 'bench.txt');
  await writeFile(file, parts.join(''));
  await chmod(file, 0o644);
  return file;
}

/** Waits until the page has loaded its data (or failed to). */
async function waitReady(page) {
  await page.waitFor(() => document.body?.dataset.ready === '1' || document.body?.dataset.loadError !== undefined);
  const loadError = await page.evaluate(() => document.body.dataset.loadError ?? null);
  if (loadError !== null) throw new Error(`page could not load its data: ${loadError}`);
}

/** Opens a terminal tab; resolves with its terminal id once it is ready. */
async function openTerminal(page, sshd) {
  let hostId;
  if (sshd) {
    hostId = await page.evaluate(
      (h) => window.__kelvor.SaveHost({ name: 'bench', host: '127.0.0.1', port: h.port, username: h.user, auth_type: 'password', password: h.password }),
      { port: sshd.port, user: sshd.user, password: sshd.password },
    );
    const first = await page.evaluate((id) => window.__kelvor.call('Connect', id).then(() => '', (e) => e.message), hostId);
    if (first.startsWith('UNKNOWN_HOST:')) await page.evaluate((port) => window.__kelvor.call('TrustHost', '127.0.0.1', port), sshd.port);
    else if (first) throw new Error(`connect: ${first}`);
  } else {
    hostId = await page.evaluate(async () => (await window.__kelvor.ListHosts()).find((h) => h.auth_type === 'local').id);
  }
  await page.evaluate(() => window.__kelvor.reload());
  await waitReady(page);
  await page.waitFor((id) => document.querySelector(`[data-testid="host-row"][data-host-id="${id}"]`), hostId);
  // Terminals already open (a tab the page restored): the new one is not among them.
  const before = await page.evaluate(() =>
    [...document.querySelectorAll('[data-testid="terminal-view"]')].map((v) => v.getAttribute('data-terminal-id')),
  );
  await page.evaluate((id) => {
    const row = document.querySelector(`[data-testid="host-row"][data-host-id="${id}"]`);
    row.dispatchEvent(new MouseEvent('dblclick', { bubbles: true, cancelable: true, view: window }));
  }, hostId);
  await page.waitFor((old) => [...document.querySelectorAll('[data-testid="terminal-view"][data-ready="1"]')].some(
    (v) => !old.includes(v.getAttribute('data-terminal-id'))), before, 30_000);
  // Keyboard focus in the new terminal, as a click gives it.
  return page.evaluate((old) => {
    const view = [...document.querySelectorAll('[data-testid="terminal-view"][data-ready="1"]')].find(
      (v) => !old.includes(v.getAttribute('data-terminal-id')),
    );
    view.querySelector('textarea').focus();
    return view.getAttribute('data-terminal-id');
  }, before);
}

/** Resolves (in the page) with performance.now() once a rendered row of `rowsEl` contains `marker`. */
const WAIT_FOR_MARKER = `
  window.__waitMarker = (rowsEl, marker) => new Promise((resolve) => {
    const check = () => {
      if (rowsEl.textContent.includes(marker)) resolve(performance.now());
      else requestAnimationFrame(check);
    };
    requestAnimationFrame(check);
  });
`;

const viewOf = (id) => `[data-testid="terminal-view"][data-terminal-id="${id}"]`;

/** a: our terminal tab. */
async function outputOurs(page, termId, file, marker) {
  await page.evaluate(WAIT_FOR_MARKER);
  // Clear the screen so that nothing from before can match, then time from sending the command.
  await page.evaluate((id) => window.__kelvor.call('TerminalInput', id, 'clear\r'), termId);
  await page.waitFor((sel) => !document.querySelector(sel).querySelector('.xterm-rows').textContent.includes('the quick brown'), viewOf(termId));
  return page.evaluate(
    async ([sel, id, cmd, mark]) => {
      const done = window.__waitMarker(document.querySelector(sel).querySelector('.xterm-rows'), mark);
      const t0 = performance.now();
      performance.mark('bench-start');
      window.__kelvor.call('TerminalInput', id, cmd);
      const took = (await done) - t0;
      performance.mark('bench-end');
      return took;
    },
    [viewOf(termId), termId, `cat ${file}\r`, marker],
  );
}

/** a: a bare xterm.js in a page of its own, same size and options, fed in 4 KiB chunks. */
async function outputBare(browser, dir, size, fileText, marker) {
  const xtermJs = await readFile(path.join(frontendDir, 'node_modules/@xterm/xterm/lib/xterm.js'), 'utf8');
  const xtermCss = await readFile(path.join(frontendDir, 'node_modules/@xterm/xterm/css/xterm.css'), 'utf8');
  const font = (await readFile(path.join(frontendDir, 'node_modules/@fontsource-variable/geist-mono/files/geist-mono-latin-wght-normal.woff2'))).toString('base64');
  const html = path.join(dir, 'bare.html');
  await writeFile(html, `<!doctype html><html><head><style>
    @font-face { font-family: 'Geist Mono Variable'; font-weight: 100 900; src: url(data:font/woff2;base64,${font}) format('woff2'); }
    ${xtermCss}
    body { margin: 0; background: #18181b; }
    #t { width: ${size.width}px; height: ${size.height}px; }
  </style></head><body><div id="t"></div><script>${xtermJs}</script></body></html>`);
  const page = await browser.newPage(WIDTH, HEIGHT);
  try {
    await page.goto(pathToFileURL(html).href);
    await page.evaluate(WAIT_FOR_MARKER);
    await page.evaluate(async (fontSize) => {
      await document.fonts.load(`${fontSize}px "Geist Mono Variable"`);
      await document.fonts.load(`bold ${fontSize}px "Geist Mono Variable"`);
      window.term = new window.Terminal({
        fontFamily: '"JetBrains Mono", "Fira Code", "Geist Mono Variable", monospace',
        fontSize,
        lineHeight: 1.3,
        cursorBlink: true,
        allowTransparency: true,
        scrollback: 5000,
        cols: 80,
        rows: 24,
        theme: { background: '#00000000', foreground: '#e4e4e7' },
      });
      window.term.open(document.getElementById('t'));
    }, size.fontSize);
    await page.evaluate(([cols, rows]) => window.term.resize(cols, rows), [size.cols, size.rows]);
    // The bytes the pty sends: "\n" becomes "\r\n". Handed over before the clock starts.
    await page.evaluate((text) => {
      window.__data = text;
    }, fileText.replace(/\n/g, '\r\n'));
    return await page.evaluate(async (mark) => {
      const data = window.__data;
      const done = window.__waitMarker(document.querySelector('.xterm-rows'), mark);
      const t0 = performance.now();
      // xterm.js drops data beyond 50 MB waiting to be parsed: keep at most
      // 64 chunks (256 KiB) in its queue, the next one going in as one is parsed.
      let next = 0;
      const feed = () => {
        if (next >= data.length) return;
        const chunk = data.slice(next, next + 4096);
        next += 4096;
        window.term.write(chunk, feed);
      };
      performance.mark('bench-start');
      for (let i = 0; i < 64; i++) feed();
      const took = (await done) - t0;
      performance.mark('bench-end');
      return took;
    }, marker);
  } finally {
    await page.close();
  }
}

/** b: navigation start to the first host row, in a fresh page each time. */
async function pageStart(browser, url, loads) {
  const times = [];
  for (let i = 0; i < loads; i++) {
    const page = await browser.newPage(WIDTH, HEIGHT);
    try {
      // The observer goes in before any of the page's own scripts run.
      await page.send('Page.addScriptToEvaluateOnNewDocument', {
        source: `window.__interactive = new Promise((resolve) => {
          const check = () => {
            if (document.querySelector('[data-testid="host-list"] [data-testid="host-row"]')) {
              resolve(performance.now());
              return true;
            }
            return false;
          };
          new MutationObserver((_, obs) => check() && obs.disconnect()).observe(document, { childList: true, subtree: true });
        });`,
      });
      await page.goto(url);
      times.push(await page.evaluate(() => window.__interactive));
    } finally {
      await page.close();
    }
  }
  return times;
}

/** c: keydown (as the browser dispatches it) to the echoed character in the rendered rows. */
async function keyEcho(page, termId, count) {
  const sel = viewOf(termId);
  const firstRow = () => page.evaluate((s) => document.querySelector(s).querySelector('.xterm-rows > div')?.textContent.replace(/\u00a0/g, ' ').trimEnd() ?? '', sel);
  const clearLine = () => page.evaluate((id) => window.__kelvor.call('TerminalInput', id, '\u0015'), termId);
  // A cleared screen: the prompt alone on the first row.
  await page.evaluate((id) => window.__kelvor.call('TerminalInput', id, 'clear\r'), termId);
  await page.waitFor((s) => {
    const rows = [...document.querySelector(s).querySelectorAll('.xterm-rows > div')].map((r) => r.textContent.replace(/\u00a0/g, ' ').trimEnd());
    return /[$#]$/.test(rows[0]) && rows.slice(1).every((r) => r === '');
  }, sel, 10_000);
  const prompt = await firstRow();
  await page.evaluate(() => {
    window.__keyTimes = [];
    document.addEventListener('keydown', (e) => e.key.length === 1 && window.__keyTimes.push(performance.now()), true);
  });
  const times = [];
  let typed = '';
  for (let i = 0; i < count; i++) {
    if (typed.length === 40) {
      // Ctrl-U empties the line (not measured).
      await clearLine();
      await page.waitFor(([s, p]) => document.querySelector(s).querySelector('.xterm-rows > div').textContent.replace(/\u00a0/g, ' ').trimEnd() === p, [sel, prompt]);
      typed = '';
    }
    const ch = String.fromCharCode(97 + (i % 26));
    typed += ch;
    await page.evaluate(
      ([s, expected]) => {
        const el = document.querySelector(s);
        const row = () => el.querySelector('.xterm-rows > div').textContent.replace(/\u00a0/g, ' ').trimEnd();
        const rows = el.querySelector('.xterm-rows');
        window.__echo = new Promise((resolve, reject) => {
          const timer = setTimeout(() => {
            obs.disconnect();
            reject(new Error(`no echo: the row shows ${JSON.stringify(row())}, expected it to end in ${JSON.stringify(expected)}`));
          }, 5000);
          const obs = new MutationObserver(() => {
            if (row().endsWith(expected)) {
              obs.disconnect();
              clearTimeout(timer);
              resolve(performance.now());
            }
          });
          obs.observe(rows, { childList: true, subtree: true, characterData: true });
        });
      },
      [sel, typed],
    );
    await page.press(ch);
    times.push(await page.evaluate(async () => (await window.__echo) - window.__keyTimes.at(-1)));
  }
  await clearLine();
  return times;
}

async function main() {
  const opts = parseArgs(process.argv.slice(2));
  if (!existsSync(opts.bin)) throw new Error(`no binary at ${opts.bin}: build it first (or pass its path)`);
  const dirs = new TempDirs();
  let backend;
  let sshd;
  let browser;
  let dataDir;
  let proxy;
  try {
    if (!opts.local) {
      const { Sshd } = await import('../tests/e2e/sshd.mjs');
      sshd = await Sshd.start();
    }
    backend = Backend.start({ bin: opts.bin, home: await dirs.make('home'), configHome: await dirs.make('config') });
    let address = await backend.address();
    if (opts.dist) {
      proxy = await startDistProxy(address);
      address = { ...address, url: proxy.url, origin: proxy.origin };
      console.log(`page: ${path.relative(repoRoot, distDir) || distDir} through a proxy`);
    } else try {
      const [served, built] = await Promise.all([
        fetch(`${address.origin}/assets/app.js`).then((r) => r.arrayBuffer()),
        readFile(path.join(distDir, 'assets/app.js')),
      ]);
      if (!Buffer.from(served).equals(built)) console.log('note: the page in the binary differs from frontend/dist; measuring the binary\'s');
    } catch {
      // No dist: nothing to compare.
    }
    browser = await CdpBrowser.launch(await dirs.make('profile'));

    // b. Page start to interactive.
    // --loads 0 and --keys 0 leave those measurements out.
    if (opts.loads > 0) {
      const loads = await pageStart(browser, address.url, opts.loads);
      console.log(`page start to host list, ${loads.length} loads: ${loads.map((t) => t.toFixed(0)).join(', ')} ms`);
      console.log(`page start, median (min–max): ${medianRange(loads)} ms (target median < 400 ms)`);
    }

    const page = await browser.newPage(WIDTH, HEIGHT);
    await page.goto(address.url);
    await waitReady(page);
    const where = opts.local ? 'the local host shell' : `SSH to the test server on 127.0.0.1:${sshd.port}`;
    const termId = await openTerminal(page, sshd);

    // c. Keystroke to echo.
    if (opts.keys > 0) {
      const keys = await keyEcho(page, termId, opts.keys);
      console.log(`keystroke to echo (${where}), ${keys.length} keys: median ${ms(median(keys))}, p99 ${ms(percentile(keys, 99))}, max ${ms(Math.max(...keys))} (target median < 15 ms)`);
    }

    // a. Terminal output (--runs 0 leaves it out).
    if (opts.runs === 0) return;
    dataDir = await mkdtemp(path.join(tmpdir(), 'kelvor-ui-bench-'));
    await chmod(dataDir, 0o755);
    const marker = `END-OF-BENCH-${randomBytes(6).toString('hex')}`;
    const file = await makeTextFile(dataDir, opts.sizeMiB, marker);
    const fileText = await readFile(file, 'utf8');
    const size = await page.evaluate((sel) => {
      const el = document.querySelector(sel);
      const w = el.querySelector('[data-testid="terminal-widget"]');
      const screen = el.querySelector('.xterm-screen');
      return {
        width: w.clientWidth,
        height: w.clientHeight,
        cols: Number(el.dataset.cols),
        rows: Number(el.dataset.rows),
        fontSize: parseFloat(getComputedStyle(el.querySelector('.xterm-rows')).fontSize) || 13,
        screen: screen ? [screen.clientWidth, screen.clientHeight] : null,
      };
    }, viewOf(termId));
    const mib = fileText.length / 1048576;
    console.log(`terminal output, ${mib.toFixed(1)} MiB, ${size.cols}x${size.rows} (${where}):`);
    // Interleaved runs, so that a busy moment of the machine hits both sides alike.
    const oursRuns = [];
    const bareRuns = [];
    const cpuLine = (s) =>
      `main thread ${ms(s.cpu)} on the processor, ${ms(s.busy - s.cpu)} waiting for one, ${ms(s.window - s.busy)} idle; other threads ${ms(s.others)}`;
    const measure = async (run) => {
      if (!opts.cpu) return { took: await run(), cpu: '' };
      const { result, summary } = await traceCpu(browser, run);
      return { took: result, cpu: cpuLine(summary) };
    };
    for (let r = 0; r < opts.runs; r++) {
      const ours = await measure(() => outputOurs(page, termId, file, marker));
      const bare = await measure(() => outputBare(browser, dataDir, size, fileText, marker));
      oursRuns.push(ours.took);
      bareRuns.push(bare.took);
      console.log(`  run ${r + 1}: ours ${ms(ours.took)}, bare ${ms(bare.took)}`);
      if (opts.cpu) console.log(`    ours: ${ours.cpu}\n    bare: ${bare.cpu}`);
    }
    const rate = (t) => mib / (t / 1000);
    console.log(`  KelvorSSH terminal tab, median (min–max): ${medianRange(oursRuns)} ms, ${medianRange(oursRuns.map(rate))} MiB/s`);
    console.log(`  bare xterm.js, 4 KiB chunks, median (min–max): ${medianRange(bareRuns)} ms, ${medianRange(bareRuns.map(rate))} MiB/s`);
    console.log(`  ratio (bare / ours) run by run: ${medianRange(ratios(bareRuns, oursRuns), (x) => x.toFixed(2))} (target >= 0.8)`);
  } finally {
    await browser?.close();
    await proxy?.close();
    await backend?.stop();
    await sshd?.stop();
    if (dataDir) await rm(dataDir, { recursive: true, force: true });
    await dirs.cleanup();
  }
}

main().catch((err) => {
  console.error(err.stack ?? String(err));
  process.exit(1);
});
