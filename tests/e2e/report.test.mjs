// The maker's service, played by a local HTTP server that the back end is
// pointed at with KELVORSSH_SERVICE_BASE: an issue report sent from the page
// arrives with the fields typed (trimmed) and the flags chosen, and the
// update notice shows the version the service offers.

import assert from 'node:assert/strict';
import http from 'node:http';
import { afterEach, beforeEach, describe, it } from 'node:test';
import { TempDirs, openApp, until } from './lib.mjs';

/** A fake service: records every request; answers the update check and issue reports. */
async function startFakeService() {
  const requests = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.setEncoding('utf8');
    req.on('data', (c) => (body += c));
    req.on('end', () => {
      requests.push({ method: req.method, url: req.url, headers: req.headers, body });
      if (req.url === '/api/appstore/kelvor-ssh/beta/check') {
        res.writeHead(200, { 'content-type': 'application/json' });
        res.end(JSON.stringify({ ok: true, update_required: true, latest_version: '1.2.0' }));
      } else if (req.url === '/api/appstore/issues') {
        res.writeHead(201, { 'content-type': 'application/json' }).end('{}');
      } else {
        res.writeHead(404).end();
      }
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    base: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

describe('issue report and update notice against a local service', { timeout: 120_000 }, () => {
  let dirs;
  let app;
  let page;
  let service;

  beforeEach(async () => {
    dirs = new TempDirs();
    service = await startFakeService();
    app = await openApp(dirs, { env: { KELVORSSH_SERVICE_BASE: service.base } });
    page = app.page;
  });

  afterEach(async () => {
    try {
      if (app) assert.deepEqual(app.seen.pageErrors, []);
    } finally {
      await app?.close();
      app = undefined;
      await service?.close();
      await dirs.cleanup();
    }
  });

  it('shows the update offered by the service, with its version', async () => {
    const notice = page.getByTestId('status-update');
    await notice.waitFor({ timeout: 20_000 });
    assert.equal(await notice.textContent(), '↑ Update available (v1.2.0)');
    const check = service.requests.find((r) => r.url === '/api/appstore/kelvor-ssh/beta/check');
    assert.equal(JSON.parse(check.body).current_version, '1.0.4');
  });

  it('sends the report the form holds and thanks the user', async () => {
    await page.getByTestId('nav-issue').click();
    const view = page.getByTestId('issue-report-view');
    await view.waitFor();
    // Validation first: nothing is sent.
    await page.getByTestId('report-summary').fill('   ');
    await page.getByTestId('report-submit').click();
    assert.equal(await page.getByTestId('report-error').textContent(), 'Please enter a summary.');
    await page.getByTestId('report-summary').fill('  Terminal freezes on resize  ');
    await page.getByTestId('report-submit').click();
    assert.equal(await page.getByTestId('report-error').textContent(), 'Please describe the issue.');

    await page.getByTestId('report-cat-performance').click();
    await page.getByTestId('report-description').fill('Resizing the window stalls the terminal.\n');
    await page.getByTestId('report-steps').fill('1. Open a terminal\n2. Resize');
    await page.getByTestId('report-email').fill(' me@example.org ');
    await page.getByTestId('report-details').click();
    await until(async () => (await view.textContent()).includes('kelvor-ssh'));
    await page.getByTestId('report-include-arch').uncheck();
    await page.getByTestId('report-submit').click();
    await page.getByTestId('report-done').waitFor();
    assert.match(await page.getByTestId('report-done').textContent(), /Report submitted — thank you!/);

    const sent = service.requests.filter((r) => r.url === '/api/appstore/issues');
    assert.equal(sent.length, 1);
    assert.equal(sent[0].headers['content-type'], 'application/json');
    const body = JSON.parse(sent[0].body);
    assert.deepEqual(Object.keys(body), ['app_version', 'category', 'description', 'os', 'reporter_email', 'source', 'steps_to_reproduce', 'title']);
    assert.equal(body.title, 'Terminal freezes on resize');
    assert.equal(body.category, 'performance');
    assert.equal(body.description, 'Resizing the window stalls the terminal.');
    assert.equal(body.steps_to_reproduce, '1. Open a terminal\n2. Resize');
    assert.equal(body.reporter_email, 'me@example.org');
    assert.equal(body.os, 'linux');
    assert.equal(body.source, 'kelvor-ssh');

    // "Report another issue" gives the empty form back with its defaults.
    await page.getByTestId('report-again').click();
    assert.equal(await page.getByTestId('report-summary').inputValue(), '');
    assert.equal(await page.getByTestId('report-cat-bug').getAttribute('aria-pressed'), 'true');
    await page.getByTestId('report-details').click();
    assert.equal(await page.getByTestId('report-include-arch').isChecked(), true);
    assert.equal(await page.getByTestId('report-include-os').isChecked(), true);
  });
});
