// A throw-away OpenSSH server for the browser tests: runs
// tests/fixture/start-sshd.sh (as root) and reads the facts it prints.
//
//   const sshd = await Sshd.start();   // Sshd.start(ms, { port }) reuses a port,
//                                      // Sshd.start(ms, { address: '127.0.0.2' }) listens there
//   sshd.host, sshd.port, sshd.user, sshd.password, sshd.key, sshd.pemKey,
//   sshd.pemPassphrase, sshd.certKey, sshd.cert, sshd.log
//   await sshd.stop();

import { spawn } from 'node:child_process';
import path from 'node:path';

import { repoRoot } from './lib.mjs';

const SCRIPT = path.join(repoRoot, 'tests/fixture/start-sshd.sh');

// Each fact is one "name: value" line; the key lines carry a note after the path.
const FACTS = {
  host: /^host:\s+(\S+)$/m,
  port: /^port:\s+(\d+)$/m,
  user: /^user:\s+(\S+)$/m,
  password: /^password:\s+(\S+)$/m,
  key: /^key:\s+(\S+)/m,
  pemKey: /^pem key:\s+(\S+)/m,
  pemPassphrase: /^pem key:.*\(passphrase: ([^)]+)\)/m,
  certKey: /^cert key:\s+(\S+)/m,
  cert: /^cert key:.*with certificate (\S+)/m,
  log: /^server log:\s+(\S+)$/m,
};

export class Sshd {
  constructor(child, facts) {
    this.child = child;
    Object.assign(this, facts);
    this.port = Number(facts.port);
  }

  /**
   * Starts the server (with host keys of its own, on `port` and `address` when
   * given); rejects with the script's output if it does not come up.
   */
  static start(timeoutMs = 30_000, { port, address } = {}) {
    if (process.getuid && process.getuid() !== 0) {
      return Promise.reject(new Error('the sshd fixture needs root'));
    }
    const env = { ...process.env };
    if (port) env.KELVOR_SSHD_PORT = String(port);
    if (address) env.KELVOR_SSHD_ADDRESS = address;
    const child = spawn('bash', [SCRIPT], { stdio: ['ignore', 'pipe', 'pipe'], env });
    let out = '';
    return new Promise((resolve, reject) => {
      const done = (fn, value) => {
        clearTimeout(timer);
        child.stdout.off('data', onData);
        child.off('exit', onExit);
        fn(value);
      };
      const onData = (chunk) => {
        out += chunk;
        if (!out.includes('Press Ctrl-C to stop.')) return;
        const facts = {};
        for (const [name, re] of Object.entries(FACTS)) {
          const m = re.exec(out);
          if (!m) return done(reject, new Error(`sshd fixture printed no ${name}:\n${out}`));
          facts[name] = m[1];
        }
        done(resolve, new Sshd(child, facts));
      };
      const onExit = (code) => done(reject, new Error(`sshd fixture exited with ${code}:\n${out}`));
      const timer = setTimeout(() => {
        child.kill('SIGTERM');
        done(reject, new Error(`sshd fixture did not start within ${timeoutMs} ms:\n${out}`));
      }, timeoutMs);
      child.stdout.setEncoding('utf8');
      child.stderr.setEncoding('utf8');
      child.stdout.on('data', onData);
      child.stderr.on('data', (chunk) => {
        out += chunk;
      });
      child.once('exit', onExit);
    });
  }

  /** Stops the server; the script removes its folder on the way out. */
  async stop() {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    const exited = new Promise((resolve) => this.child.once('exit', resolve));
    this.child.kill('SIGTERM');
    await exited;
  }
}
