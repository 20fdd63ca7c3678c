#!/usr/bin/env node
// A stand-in for `kelvorssh --serve` that the page tests run against: it
// serves frontend/dist and speaks the bridge protocol over /bridge with an
// in-memory store. It checks the page, not the back end.
//
//   node stub-backend.mjs --serve --port 0
//   → first stdout line: KelvorSSH UI: http://127.0.0.1:PORT/#token=TOKEN
//
// Extras for tests, on the same origin:
//   POST /__stub/drop     closes every bridge connection (the page must reconnect)
//   GET  /__stub/calls    every call received so far, as JSON
//   POST /__stub/version  JSON body: the VersionInfo that GetVersionInfo and
//                         CheckForUpdate answer from then on
//   POST /__stub/emit     JSON body {event, args}: sends that event to every page

import { randomBytes, randomUUID } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { distDir, frontendRequire } from './lib.mjs';

const { WebSocketServer } = frontendRequire('ws');

function argValue(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

if (!process.argv.includes('--serve')) {
  console.error('usage: stub-backend.mjs --serve [--port N]');
  process.exit(2);
}

const port = Number(argValue('--port', '0'));
const root = process.env.KELVOR_STUB_DIST || distDir;
const token = randomBytes(16).toString('hex');

const now = () => new Date().toISOString();
const hosts = new Map();
// No start-up tabs: the page tests open their own.
const settings = new Map(
  Object.entries({ theme: 'dark', terminal_theme: 'dark', font_size: '14', autoOpenTerminal: 'false', restoreTabsOnStart: 'false' }),
);
const calls = [];
const dialogs = new Map(); // requestId → resolve(path)
let terminalCounter = 0;
const terminals = new Set();
let versionInfo = { version: 'v1.0.4', latestVersion: 'v1.0.4', updateAvailable: false };

function addHost(cfg) {
  const id = cfg.id || randomUUID();
  const old = hosts.get(id);
  hosts.set(id, {
    favorite: false,
    sort_order: 0,
    locked: false,
    tmux_auto_attach: false,
    username: '',
    ...cfg,
    id,
    port: cfg.port || 22,
    created_at: old?.created_at ?? now(),
    updated_at: now(),
  });
  return id;
}

addHost({ name: 'Local terminal', host: 'localhost', port: 22, username: 'me', auth_type: 'local' });

function broadcast(event, ...args) {
  const text = JSON.stringify({ event, args });
  for (const client of wss.clients) if (client.readyState === 1) client.send(text);
}

// Asks the page for a path, as the real back end does for its file dialogs.
function askPath(request) {
  const requestId = randomUUID();
  return new Promise((resolve) => {
    dialogs.set(requestId, resolve);
    broadcast('dialog:request', { requestId, ...request });
  });
}

const methods = {
  ListHosts: () => (hosts.size ? [...hosts.values()] : null),
  GetHost: (id) => {
    const h = hosts.get(id);
    if (!h) throw new Error(`host not found: ${id}`);
    return h;
  },
  SaveHost: (cfg) => addHost(cfg),
  DeleteHost: (id) => {
    hosts.delete(id);
    return null;
  },
  GetSetting: (key) => settings.get(key) ?? '',
  SetSetting: (key, value) => {
    settings.set(key, value);
    return null;
  },
  GetAllSettings: () => Object.fromEntries(settings),
  ImportHosts: async () => {
    const file = await askPath({
      kind: 'open',
      title: 'Import hosts',
      defaultName: '',
      filters: [{ displayName: 'JSON', pattern: '*.json' }],
    });
    if (!file) return 0;
    const list = JSON.parse(await readFile(file, 'utf8'));
    for (const h of list) addHost({ ...h, id: '' });
    return list.length;
  },
  // Terminals: a stand-in shell that echoes what it is sent.
  // A host at an address ending in ".fails" cannot be reached, with a dial error as long as a real one.
  Connect: (id) => {
    const host = hosts.get(id)?.host ?? '';
    if (host.endsWith('.fails')) {
      throw new Error(`ssh dial failed: ssh: unable to authenticate: Access denied for 'password'. Authentication that can continue: publickey,password`);
    }
    return null;
  },
  Disconnect: () => null,
  TmuxAvailable: () => false,
  GetVersionInfo: () => versionInfo,
  CheckForUpdate: () => versionInfo,
  ListSnippets: () => [{ id: 's1', trigger: 'hi', command: 'echo hello', description: 'Say hello' }],
  OpenTerminal: (hostId) => {
    const id = `${hostId}-term-${++terminalCounter}`;
    terminals.add(id);
    setTimeout(() => broadcast(`terminal:data:${id}`, 'stub shell ready\r\n$ '), 50);
    return id;
  },
  TerminalInput: (id, text) => {
    if (!terminals.has(id)) throw new Error(`terminal ${id} not found`);
    broadcast(`terminal:data:${id}`, text.replace(/\r/g, '\r\n'));
    return null;
  },
  TerminalResize: (id) => {
    if (!terminals.has(id)) throw new Error(`terminal ${id} not found`);
    return null;
  },
  CloseTerminal: (id) => {
    terminals.delete(id);
    return null;
  },
  DialogResponse: (requestId, file) => {
    const resolve = dialogs.get(requestId);
    if (!resolve) throw new Error(`no dialog is waiting for ${requestId}`);
    dialogs.delete(requestId);
    resolve(file);
    return null;
  },
};

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css' };

const server = http.createServer(async (req, res) => {
  const url = new URL(req.url, 'http://stub');
  if (req.method === 'POST' && url.pathname === '/__stub/drop') {
    for (const client of wss.clients) client.terminate();
    res.writeHead(204).end();
    return;
  }
  if (req.method === 'POST' && (url.pathname === '/__stub/version' || url.pathname === '/__stub/emit')) {
    let body = '';
    for await (const chunk of req) body += chunk;
    const value = JSON.parse(body);
    if (url.pathname === '/__stub/version') versionInfo = value;
    else broadcast(value.event, ...(value.args ?? []));
    res.writeHead(204).end();
    return;
  }
  if (url.pathname === '/__stub/calls') {
    res.writeHead(200, { 'content-type': 'application/json' }).end(JSON.stringify(calls));
    return;
  }
  const rel = url.pathname === '/' ? 'index.html' : url.pathname.slice(1);
  const file = path.resolve(root, rel);
  if (!file.startsWith(root + path.sep)) {
    res.writeHead(404).end();
    return;
  }
  try {
    const body = await readFile(file);
    res.writeHead(200, { 'content-type': types[path.extname(file)] ?? 'application/octet-stream' }).end(body);
  } catch {
    res.writeHead(404).end('not found');
  }
});

const wss = new WebSocketServer({ noServer: true });

server.on('upgrade', (req, socket, head) => {
  const url = new URL(req.url, 'http://stub');
  if (url.pathname !== '/bridge' || url.searchParams.get('token') !== token) {
    socket.end('HTTP/1.1 401 Unauthorized\r\nConnection: close\r\n\r\n');
    return;
  }
  wss.handleUpgrade(req, socket, head, (ws) => {
    ws.on('message', async (data) => {
      let frame;
      try {
        frame = JSON.parse(String(data));
      } catch {
        return;
      }
      calls.push({ method: frame.method, args: frame.args });
      const fn = methods[frame.method];
      try {
        if (!fn) throw new Error(`unknown method: ${frame.method}`);
        const result = await fn(...(frame.args ?? []));
        ws.send(JSON.stringify({ id: frame.id, result: result ?? null }));
      } catch (err) {
        ws.send(JSON.stringify({ id: frame.id, error: err.message }));
      }
    });
  });
});

server.listen(port, '127.0.0.1', () => {
  process.stdout.write(`KelvorSSH UI: http://127.0.0.1:${server.address().port}/#token=${token}\n`);
  process.stderr.write('(bridge test stub)\n');
});

process.on('SIGTERM', () => {
  for (const client of wss.clients) client.terminate();
  wss.close();
  server.close(() => process.exit(0));
  server.closeAllConnections();
});
