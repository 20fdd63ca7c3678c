// Drives the page of the kelvorssh_hooks program for bench/desktop_memory.sh
// and bench/desktop_keys.sh; the script that runs it puts a line
//   const BENCH = { command: "...", after: N };
// in front (command: typed into the terminal once the page has seen N menu
// events, for presses with the page idle first; empty for none). Reports go to
// window.webkit.messageHandlers.kelvorTest (the file KELVORSSH_TEST_REPORT):
//   "page <menu event> <epoch ms>"  each menu event as it reaches the page
//   "terminal <id>"                 a local terminal is open and has shown its prompt
//   "flood started <epoch ms>"      the command was typed
//   "flood done <epoch ms> <chars> <batches> <largest batch in chars>"
//                                   the page has been handed all of the output
//   "flood shown <epoch ms>"        the terminal shows the line after it
// Times are wall-clock milliseconds (performance.timeOrigin + now()).
(function () {
  const report = (text) => window.webkit.messageHandlers.kelvorTest.postMessage(text);
  const now = () => performance.timeOrigin + performance.now();
  const DONE = 'KELVOR_FLOOD_42';
  let pageEmit = null;
  let terminal = null;
  let chars = 0, batches = 0, largest = 0, tail = '', done = false, flooding = false, menus = 0;

  // Every batch of events passes here before the page's own dispatch.
  Object.defineProperty(window, '__kelvorEmit', {
    configurable: true,
    get() {
      return (batch) => {
        const t = now();
        let size = 0;
        for (const e of Array.isArray(batch) ? batch : []) {
          if (e.event.startsWith('menu:')) {
            menus++;
            report(`page ${e.event} ${t.toFixed(3)}`);
          }
          if (!e.event.startsWith('terminal:data:')) continue;
          terminal = terminal || e.event.slice('terminal:data:'.length);
          const text = String(e.args[0]);
          size += text.length;
          if (!flooding) continue;
          chars += text.length;
          if (!done && (tail + text).includes(DONE)) {
            done = true;
            setTimeout(() => report(`flood done ${t.toFixed(3)} ${chars} ${batches} ${largest}`), 0);
            const rows = () => document.querySelector('[data-testid="terminal-widget"] .xterm-rows');
            until(() => (rows() ? rows().textContent : '').includes(DONE)).then(() =>
              report(`flood shown ${now().toFixed(3)}`),
            );
          }
          tail = text.slice(-DONE.length);
        }
        if (flooding && size) {
          batches++;
          largest = Math.max(largest, size);
        }
        // The page's promise (the terminal has taken the output in) is the
        // window's signal to hand over more: passed on, not swallowed.
        return pageEmit ? pageEmit(batch) : undefined;
      };
    },
    set(fn) {
      pageEmit = fn;
    },
  });

  const until = (cond) =>
    new Promise((resolve) => {
      const poll = () => (cond() ? resolve() : setTimeout(poll, 50));
      poll();
    });

  (async () => {
    await until(() => document.body && document.body.dataset.ready === '1');
    const row = () => document.querySelector('[data-testid="host-row"][data-auth-type="local"]');
    await until(row);
    row().dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));
    await until(() => terminal && document.querySelector('[data-testid="terminal-view"][data-ready="1"]'));
    await new Promise((r) => setTimeout(r, 500)); // the prompt settles
    report(`terminal ${terminal}`);
    if (!BENCH.command) return;
    await until(() => menus >= (BENCH.after || 0));
    await new Promise((r) => setTimeout(r, 300)); // the last idle press settles
    flooding = true;
    report(`flood started ${now().toFixed(3)}`);
    await window.__kelvor.call('TerminalInput', terminal, `${BENCH.command}; echo KELVOR_FLOOD_$((6*7))\n`);
  })().catch((err) => report(`error ${err && err.message ? err.message : err}`));
})();
