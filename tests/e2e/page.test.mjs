// The built page in Chromium against the bridge stub (stub-backend.mjs):
// the path chooser (text fallback: the stub has no LocalListDir) answering the back end's "dialog:request", reconnecting
// after the connection drops, a missing token, and the desktop transport; zoom, the dialog backdrop, the update
// notice and the context menu's danger items.
// Needs frontend/dist (npm run build).

import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Backend, TempDirs, distDir, here, hostRows, launchBrowser, until, waitReady, watchPage } from './lib.mjs';

describe('page against the bridge stub', { timeout: 120_000 }, () => {
  const dirs = new TempDirs();
  let stub;
  let address;
  let context;

  before(async () => {
    if (!existsSync(path.join(distDir, 'index.html'))) {
      throw new Error(`${distDir}/index.html is missing: run "npm run build" in frontend/ first`);
    }
    const home = await dirs.make('stub-home');
    stub = Backend.start({ bin: path.join(here, 'stub-backend.mjs'), home, configHome: home });
    address = await stub.address();
    ({ context } = await launchBrowser(await dirs.make('stub-profile')));
  });

  after(async () => {
    try {
      await context?.close();
    } finally {
      try {
        await stub?.stop();
      } finally {
        await dirs.cleanup();
      }
    }
  });

  async function openPage(url = address.url) {
    const page = await context.newPage();
    const seen = watchPage(page, address.origin);
    await page.goto(url);
    return { page, seen };
  }

  async function stubCalls(method) {
    const res = await fetch(`${address.origin}/__stub/calls`);
    return (await res.json()).filter((c) => c.method === method).map((c) => c.args);
  }

  for (const { name, answer, imported } of [
    { name: 'OK with a path imports the file', answer: 'ok', imported: 1 },
    { name: 'Cancel answers an empty path', answer: 'cancel', imported: 0 },
  ]) {
    it(`path prompt: ${name}`, async () => {
      const file = path.join(await dirs.make('import'), 'hosts.json');
      await writeFile(file, JSON.stringify([{ name: `imported-${answer}`, host: 'imp.test', port: 22, auth_type: 'agent' }]));
      const { page, seen } = await openPage();
      await waitReady(page);
      const before = (await hostRows(page)).length;
      const responsesBefore = (await stubCalls('DialogResponse')).length;

      // ImportHosts stays unanswered until the prompt is answered.
      await page.evaluate(() => {
        window.__importResult = window.__kelvor.ImportHosts();
      });
      const dialog = page.getByTestId('path-dialog');
      await dialog.waitFor();
      assert.equal(await dialog.getByRole('heading').textContent(), 'Import hosts');
      const requestId = await dialog.getAttribute('data-request-id');
      await page.getByTestId('dialog-path').fill(file);
      await page.getByTestId(answer === 'ok' ? 'dialog-ok' : 'dialog-cancel').click();
      await dialog.waitFor({ state: 'detached' });

      assert.equal(await page.evaluate(() => window.__importResult), imported);
      const responses = (await stubCalls('DialogResponse')).slice(responsesBefore);
      assert.deepEqual(responses, [[requestId, answer === 'ok' ? file : '']]);

      await page.evaluate(() => window.__kelvor.reload());
      await waitReady(page);
      assert.equal((await hostRows(page)).length, before + imported);
      assert.deepEqual(seen.pageErrors, []);
      await page.close();
    });
  }

  it('terminal tab: output, typing, snippet popup, a move to the other panel keeps the session, close ends it', async () => {
    const { page, seen } = await openPage();
    await page.setViewportSize({ width: 1400, height: 900 });
    await waitReady(page);
    const callsBefore = (await fetch(`${address.origin}/__stub/calls`).then((r) => r.json())).length;
    const since = async (method) =>
      (await fetch(`${address.origin}/__stub/calls`).then((r) => r.json()))
        .slice(callsBefore)
        .filter((c) => c.method === method)
        .map((c) => c.args);
    const screenText = () => page.evaluate(() => document.querySelector('[data-testid="terminal-widget"] .xterm-rows')?.textContent ?? '');

    await page.getByTestId('host-row').first().dblclick();
    await page.locator('[data-testid="terminal-view"][data-ready="1"]').waitFor();
    await page.waitForFunction(() => document.querySelector('.xterm-rows')?.textContent.includes('stub shell ready'));
    const [[hostId, cols, rows]] = await since('OpenTerminal');
    assert.ok(cols > 40 && rows > 10, `fitted size ${cols}x${rows}`);
    assert.equal(await page.getByTestId('tab-title').textContent(), 'Local terminal');

    await page.getByTestId('terminal-widget').click();
    await page.keyboard.type('#h');
    const popup = page.getByTestId('snippet-popup');
    await popup.waitFor();
    assert.match(await popup.textContent(), /#hi\s*Say hello/);
    await page.keyboard.press('Tab');
    await popup.waitFor({ state: 'detached' });
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('.xterm-rows')?.textContent.includes('echo hello'));
    const inputs = (await since('TerminalInput')).map((a) => a[1]);
    assert.deepEqual(inputs, ['#', 'h', '\x7f\x7f#hi', '\x7f\x7f\x7fecho hello\r']);

    // Moving the tab re-creates the view on the same session.
    await page.getByTestId('split-button').click();
    await page.getByTestId('tab').first().click({ button: 'right' });
    await page.getByTestId('tm-move').click();
    await page.locator('[data-testid="panel-right"] [data-testid="terminal-view"][data-ready="1"]').waitFor();
    assert.equal((await since('OpenTerminal')).length, 1);
    assert.ok((await since('TerminalResize')).length >= 1);
    await page.getByTestId('terminal-widget').click();
    await page.keyboard.type('x');
    await page.waitForFunction(() => document.querySelector('.xterm-rows')?.textContent.includes('x'));
    assert.ok((await screenText()).length > 0);

    await page.getByTestId('tab').first().hover();
    await page.getByTestId('tab-close').click();
    const closed = await until(async () => (await since('CloseTerminal')).flat());
    assert.equal(closed.length, 1);
    assert.ok(closed[0].startsWith(`${hostId}-term-`), closed[0]);
    assert.deepEqual(seen.pageErrors, []);
    await page.close();
  });

  it('terminal tab: a click reaches a program that asked for mouse reports in the default encoding', async () => {
    const { page, seen } = await openPage();
    await waitReady(page);
    await page.getByTestId('host-row').first().dblclick();
    const view = page.locator('[data-testid="terminal-view"][data-ready="1"]');
    await view.waitFor();
    const id = await view.getAttribute('data-terminal-id');
    // The stub shell prints what it is sent: here the request for mouse reports (X10 encoding).
    await page.evaluate((tid) => window.__kelvor.call('TerminalInput', tid, '\x1b[?1000h'), id);
    await page.waitForFunction(() => document.querySelector('.xterm')?.classList.contains('enable-mouse-events'));
    const before = (await stubCalls('TerminalInput')).length;
    await page.getByTestId('terminal-widget').click({ position: { x: 40, y: 30 } });
    const reports = await until(async () => {
      const sent = (await stubCalls('TerminalInput')).slice(before).map((a) => a[1]);
      return sent.some((t) => t.startsWith('\x1b[M')) && sent;
    });
    assert.ok(reports.every((t) => /^\x1b\[M[\s\S]{3}$/.test(t)), JSON.stringify(reports));
    assert.deepEqual(seen.pageErrors, []);
    await page.close();
  });

  it('file chooser: walks folders from the home folder, filters files and answers the chosen path', async () => {
    const page = await context.newPage();
    const seen = watchPage(page, address.origin);
    // A stand-in desktop host with local folder listings.
    await page.addInitScript(() => {
      const entry = (dir, name, isDir) => ({ name, path: `${dir}/${name}`.replace('//', '/'), size: 1, mode: '', isDir, modTime: '' });
      const tree = {
        '/home/me': [entry('/home/me', 'exports', true), entry('/home/me', 'notes.txt', false), entry('/home/me', 'old.json', false)],
        '/home/me/exports': [entry('/home/me/exports', 'hosts.json', false), entry('/home/me/exports', 'readme.md', false)],
        '/home': [entry('/home', 'me', true)],
      };
      window.__posted = [];
      const answer = (call) => {
        switch (call.method) {
          case 'ListHosts':
            return { result: [] };
          case 'GetAllSettings':
            return { result: {} };
          case 'LocalGetHome':
            return { result: '/home/me' };
          case 'LocalListDir':
            return tree[call.args[0]] ? { result: tree[call.args[0]] } : { error: `read folder ${call.args[0]}: no such file or directory` };
          case 'DialogResponse':
            return { result: null };
          default:
            return { error: `unknown method: ${call.method}` };
        }
      };
      window.webkit = {
        messageHandlers: {
          kelvor: {
            postMessage(text) {
              const call = JSON.parse(text);
              window.__posted.push(call);
              return Promise.resolve(answer(call));
            },
          },
        },
      };
    });
    await page.goto(address.url);
    await waitReady(page);
    await page.evaluate(() =>
      window.__kelvorEmit([
        { event: 'dialog:request', args: [{ requestId: 'r1', kind: 'open', title: 'Import hosts', filters: [{ displayName: 'JSON', pattern: '*.json' }] }] },
      ]),
    );
    const dialog = page.locator('[data-testid="path-dialog"][data-mode="browse"]');
    await dialog.waitFor();
    const names = () => page.$$eval('[data-testid="chooser-entry"]', (els) => els.map((e) => e.dataset.name));
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="chooser-entry"]').length > 0);
    assert.deepEqual(await names(), ['exports', 'old.json']);
    assert.equal(await page.getByTestId('dialog-ok').isDisabled(), true);

    await page.locator('[data-testid="chooser-entry"][data-name="exports"]').dblclick();
    await page.locator('[data-testid="chooser-entry"][data-name="hosts.json"]').click();
    assert.equal(await page.getByTestId('chooser-location').inputValue(), '/home/me/exports');
    await page.getByTestId('dialog-ok').click();
    await dialog.waitFor({ state: 'detached' });

    const posted = await page.evaluate(() => window.__posted);
    assert.deepEqual(
      posted.filter((c) => c.method === 'DialogResponse').map((c) => c.args),
      [['r1', '/home/me/exports/hosts.json']],
    );
    assert.deepEqual(seen.pageErrors, []);
    await page.close();
  });

  /** Deletes the stub's host at an address, so the next page starts without it. */
  async function deleteHostAt(page, address) {
    await page.evaluate(async (a) => {
      const hosts = await window.__kelvor.ListHosts();
      await window.__kelvor.DeleteHost(hosts.find((h) => h.host === a).id);
    }, address);
  }

  async function stubPost(what, body) {
    const res = await fetch(`${address.origin}/__stub/${what}`, { method: 'POST', body: JSON.stringify(body) });
    assert.equal(res.status, 204);
  }

  it('zoom scales the interface chrome from the 13 px root and reset restores it; the terminal text keeps its size', async () => {
    const { page, seen } = await openPage();
    await page.setViewportSize({ width: 1400, height: 900 });
    await waitReady(page);
    await page.getByTestId('host-row').first().dblclick();
    await page.locator('[data-testid="terminal-view"][data-ready="1"]').waitFor();
    const measure = () =>
      page.evaluate(() => {
        const px = (el, prop) => Number.parseFloat(getComputedStyle(el)[prop]);
        const q = (id) => document.querySelector(`[data-testid="${id}"]`);
        return {
          root: px(document.documentElement, 'fontSize'),
          navButton: q('nav-settings').getBoundingClientRect().height,
          statusText: px(q('status-connected'), 'fontSize'),
          tabHeight: q('tab').getBoundingClientRect().height,
          terminalFont: px(document.querySelector('[data-testid="terminal-widget"] .xterm-rows'), 'fontSize'),
        };
      });
    const start = await measure();
    assert.equal(start.root, 13);
    const zoomIs = (z) => page.waitForFunction((v) => document.documentElement.style.getPropertyValue('--zoom') === v, z);

    for (let i = 0; i < 5; i++) await stubPost('emit', { event: 'menu:zoom-in', args: [] });
    await zoomIs('1.5');
    const zoomed = await measure();
    assert.equal(zoomed.root, 19.5);
    assert.ok(Math.abs(zoomed.navButton - start.navButton * 1.5) < 0.5, `nav button ${start.navButton} → ${zoomed.navButton}`);
    assert.ok(Math.abs(zoomed.statusText - start.statusText * 1.5) < 0.1, `status text ${start.statusText} → ${zoomed.statusText}`);
    assert.ok(Math.abs(zoomed.tabHeight - start.tabHeight * 1.5) < 0.5, `tab ${start.tabHeight} → ${zoomed.tabHeight}`);
    assert.equal(zoomed.terminalFont, start.terminalFont);
    // The smaller panel gets a refitted terminal that stays inside it.
    await page.waitForFunction(() => {
      const view = document.querySelector('[data-testid="terminal-view"]').getBoundingClientRect();
      const screen = document.querySelector('[data-testid="terminal-widget"] .xterm-screen').getBoundingClientRect();
      return screen.height > 0 && screen.bottom <= view.bottom + 0.5 && screen.right <= view.right + 0.5;
    });

    // Reset goes back to the style sheet's 13 px, not to the browser's 16 px.
    await stubPost('emit', { event: 'menu:zoom-reset', args: [] });
    await zoomIs('1');
    assert.deepEqual(await measure(), start);
    assert.deepEqual(seen.pageErrors, []);
    await page.close();
  });

  it('a selection dragged from a dialog field onto the backdrop keeps the dialog; a click on the backdrop closes it', async () => {
    const { page, seen } = await openPage();
    await page.setViewportSize({ width: 1400, height: 900 });
    await waitReady(page);
    await page.getByTestId('new-host').click();
    const form = page.getByTestId('host-form');
    const name = page.getByTestId('hf-name');
    await name.fill('kept while selecting');
    const field = await name.boundingBox();
    const panel = await form.boundingBox();
    await page.mouse.move(field.x + field.width - 10, field.y + field.height / 2);
    await page.mouse.down();
    await page.mouse.move(field.x + 20, field.y + field.height / 2, { steps: 4 });
    await page.mouse.move(panel.x - 40, field.y + field.height / 2, { steps: 4 });
    await page.mouse.up();
    assert.equal(await form.count(), 1, 'the form closed after a drag ending on the backdrop');
    assert.equal(await name.inputValue(), 'kept while selecting');

    await page.mouse.click(panel.x - 40, panel.y + 20);
    await form.waitFor({ state: 'detached' });
    assert.deepEqual(seen.pageErrors, []);
    await page.close();
  });

  it('a dialog takes the keyboard when it opens: Escape closes it at once, but not the host form with what was typed', async () => {
    const { page, seen } = await openPage();
    await waitReady(page);
    // ImportHosts asks the page for a file; Escape answers it with no file.
    await page.evaluate(() => {
      window.__importResult = window.__kelvor.ImportHosts();
    });
    const chooser = page.getByTestId('path-dialog');
    await chooser.waitFor();
    await page.keyboard.press('Escape');
    await chooser.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => window.__importResult), 0);

    await page.getByTestId('new-host').click();
    const form = page.getByTestId('host-form');
    await form.waitFor();
    await page.getByTestId('hf-name').fill('typed');
    await page.keyboard.press('Escape');
    // A later click on the form lets any close have happened first.
    await page.getByTestId('hf-host').click();
    assert.equal(await form.count(), 1, 'Escape closed the host form');
    assert.equal(await page.getByTestId('hf-name').inputValue(), 'typed');
    await page.getByTestId('host-form-close').click();
    await form.waitFor({ state: 'detached' });
    assert.deepEqual(seen.pageErrors, []);
    await page.close();
  });

  it('update notice: "↑ Update available" with the version offered, a button that opens the product page by click or Enter', async () => {
    await stubPost('version', { version: 'v1.0.4', latestVersion: 'v9.9.9', updateAvailable: true });
    try {
      const page = await context.newPage();
      const seen = watchPage(page, address.origin);
      await page.addInitScript(() => {
        window.__opened = [];
        window.open = (url) => {
          window.__opened.push(String(url));
          return null;
        };
      });
      await page.goto(address.url);
      await waitReady(page);
      const notice = page.getByTestId('status-update');
      await notice.waitFor();
      assert.equal(await notice.textContent(), '↑ Update available (v9.9.9)');
      assert.equal(await notice.evaluate((el) => el.tagName), 'BUTTON');
      const colours = await notice.evaluate((el) => {
        const probe = document.createElement('span');
        probe.style.color = 'var(--n13)';
        el.parentElement.append(probe);
        const want = getComputedStyle(probe).color;
        probe.remove();
        return { got: getComputedStyle(el).color, want };
      });
      assert.equal(colours.got, colours.want);

      await notice.click();
      await page.waitForFunction(() => window.__opened.length === 1);
      await notice.focus();
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => window.__opened.length === 2);
      const opened = await page.evaluate(() => window.__opened);
      assert.deepEqual(opened, ['https://kelvor.app', 'https://kelvor.app']);
      assert.deepEqual(seen.pageErrors, []);
      await page.close();
    } finally {
      await stubPost('version', { version: 'v1.0.4', latestVersion: 'v1.0.4', updateAvailable: false });
    }
  });

  it('context menu: a danger item\'s text has the item\'s red colour and size, not the form label style', async () => {
    const { page, seen } = await openPage();
    await waitReady(page);
    await page.evaluate(() => window.__kelvor.SaveHost({ name: 'menu-colour', host: 'menu.test', port: 22, auth_type: 'agent' }));
    await page.evaluate(() => window.__kelvor.reload());
    await waitReady(page);
    const row = page.locator('[data-testid="host-row"][data-host="menu.test"]');
    await row.click({ button: 'right' });
    const styles = await page.getByTestId('hm-delete').evaluate((item) => {
      const text = [...item.querySelectorAll('span')].find((s) => s.textContent.trim() === item.textContent.trim());
      const a = getComputedStyle(item);
      const b = getComputedStyle(text);
      return { item: [a.color, a.fontSize, a.fontWeight], text: [b.color, b.fontSize, b.fontWeight] };
    });
    assert.equal(styles.item[0], 'rgb(191, 97, 106)');
    assert.deepEqual(styles.text, styles.item);
    await page.keyboard.press('Escape');
    await deleteHostAt(page, 'menu.test');
    assert.deepEqual(seen.pageErrors, []);
    await page.close();
  });

  it('a connect error under a host is shown whole, the reason at its end included', async () => {
    const { page, seen } = await openPage();
    await page.setViewportSize({ width: 1400, height: 900 });
    await waitReady(page);
    await page.evaluate(() => window.__kelvor.SaveHost({ name: 'unreachable', host: 'db.fails', port: 22, auth_type: 'password', username: 'u' }));
    await page.evaluate(() => window.__kelvor.reload());
    await waitReady(page);
    const row = page.locator('[data-testid="host-row"][data-host="db.fails"]');
    await row.dblclick();
    const error = row.getByTestId('host-error');
    await error.waitFor();
    const shown = await error.evaluate((el) => {
      const box = el.getBoundingClientRect();
      const rowBox = el.closest('[data-testid="host-row"]').getBoundingClientRect();
      return { text: el.textContent, cut: el.scrollWidth > el.clientWidth, inRow: box.bottom <= rowBox.bottom + 0.5, lines: Math.round(box.height / parseFloat(getComputedStyle(el).lineHeight)) };
    });
    assert.match(shown.text, /Authentication that can continue: publickey,password$/);
    assert.equal(shown.cut, false, 'the error text is cut');
    assert.ok(shown.inRow, 'the error text spills out of its row');
    assert.ok(shown.lines > 1, `${shown.lines} line(s)`);
    await deleteHostAt(page, 'db.fails');
    assert.deepEqual(seen.pageErrors, []);
    await page.close();
  });

  it('a browser in another language shows the interface in it from the first paint', async () => {
    const page = await context.newPage();
    const seen = watchPage(page, address.origin);
    await page.addInitScript(() => {
      Object.defineProperty(navigator, 'language', { get: () => 'de-DE' });
      Object.defineProperty(navigator, 'languages', { get: () => ['de-DE'] });
      // What the search field said, and the document's language, when it first appeared.
      new MutationObserver((_, observer) => {
        const input = document.querySelector('[data-testid="host-search"]');
        if (!input) return;
        window.__firstSearch = { placeholder: input.getAttribute('placeholder'), lang: document.documentElement.lang };
        observer.disconnect();
      }).observe(document, { childList: true, subtree: true });
    });
    await page.goto(address.url);
    await waitReady(page);
    await until(() => page.evaluate(() => window.__firstSearch !== undefined));
    assert.deepEqual(await page.evaluate(() => window.__firstSearch), { placeholder: 'Hosts durchsuchen…', lang: 'de-DE' });
    assert.deepEqual(seen.pageErrors, []);
    await page.close();
  });

  it('reconnects after the connection drops and calls work again', async () => {
    const { page, seen } = await openPage();
    await waitReady(page);
    await page.evaluate(() => {
      window.__states = [];
      window.__kelvor.onConnectionState((s) => window.__states.push(s));
    });
    const dropped = await fetch(`${address.origin}/__stub/drop`, { method: 'POST' });
    assert.equal(dropped.status, 204);
    await page.waitForFunction(() => window.__states.includes('reconnecting') && window.__states.at(-1) === 'open');
    assert.equal(await page.evaluate(() => window.__kelvor.GetSetting('theme')), 'dark');
    assert.equal(await page.getByTestId('connection-state').getAttribute('data-state'), 'open');
    assert.equal(seen.webSockets.length, 2);
    await page.close();
  });

  it('explains a page address without a token and opens no connection', async () => {
    const { page, seen } = await openPage(`${address.origin}/`);
    await page.waitForSelector('body[data-load-error]', { state: 'attached' });
    assert.match(await page.getByRole('alert').textContent(), /no access token/);
    assert.deepEqual(seen.webSockets, []);
    await page.close();
  });

  it('uses the desktop host when there is one and dispatches its event batches in order', async () => {
    const page = await context.newPage();
    const seen = watchPage(page, address.origin);
    // A stand-in for the WebKitGTK host: answers calls from a table, records them.
    await page.addInitScript(() => {
      const answers = {
        ListHosts: { result: [{ id: 'd1', name: 'desk', host: 'localhost', port: 22, username: 'u', auth_type: 'local' }] },
        GetAllSettings: { result: { appTheme: 'light' } },
        DialogResponse: { result: null },
      };
      window.__posted = [];
      window.webkit = {
        messageHandlers: {
          kelvor: {
            postMessage(text) {
              const call = JSON.parse(text);
              window.__posted.push(call);
              return Promise.resolve(answers[call.method] ?? { error: `unknown method: ${call.method}` });
            },
          },
        },
      };
    });
    await page.goto(address.url);
    await waitReady(page);
    assert.deepEqual(
      (await hostRows(page)).map((r) => [r.id, r.address]),
      [['d1', 'u@localhost']],
    );
    assert.ok(await page.evaluate(() => document.documentElement.classList.contains('theme-light')), 'light theme not applied');

    await page.evaluate(() =>
      window.__kelvorEmit([
        { event: 'dialog:request', args: [{ requestId: 'first', kind: 'save', defaultName: 'a.json' }] },
        { event: 'dialog:request', args: [{ requestId: 'second', kind: 'open' }] },
      ]),
    );
    const dialog = page.getByTestId('path-dialog');
    assert.equal(await dialog.getAttribute('data-request-id'), 'first');
    await page.getByTestId('dialog-ok').click();
    await page.locator('[data-testid="path-dialog"][data-request-id="second"]').waitFor();
    await page.getByTestId('dialog-cancel').click();
    await dialog.waitFor({ state: 'detached' });

    const posted = await page.evaluate(() => window.__posted);
    assert.deepEqual(
      posted.filter((c) => c.method === 'DialogResponse').map((c) => c.args),
      [
        ['first', 'a.json'],
        ['second', ''],
      ],
    );
    assert.ok(posted.every((c) => Number.isInteger(c.id) && Array.isArray(c.args)), JSON.stringify(posted));
    assert.deepEqual(seen.webSockets, []);
    assert.deepEqual(seen.pageErrors, []);
    await page.close();
  });
});
