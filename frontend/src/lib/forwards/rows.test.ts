import { describe, expect, it } from 'vitest';
import type { ActiveForward, ForwardConfig } from '../bridge/types';
import {
  formatBytes,
  formFromConfig,
  forwardDetail,
  forwardTitle,
  initialForm,
  listensBeyondLoopback,
  parsePort,
  recordFromForm,
  runningForward,
  validateForm,
} from './rows';

const def = (over: Partial<ForwardConfig> = {}): ForwardConfig => ({
  id: 'd1',
  host_id: 'h1',
  direction: 'local',
  local_port: 8080,
  remote_host: 'db',
  remote_port: 5432,
  auto_start: false,
  ...over,
});

describe('row texts', () => {
  it.each([
    [def(), '8080 → db:5432', 'Local → Remote · 127.0.0.1:8080 ⇒ db:5432'],
    [def({ label: 'MySQL tunnel', local_host: '0.0.0.0' }), 'MySQL tunnel', 'Local → Remote · 0.0.0.0:8080 ⇒ db:5432'],
    [def({ direction: 'remote', local_host: '', remote_port: 9000 }), '8080 → db:9000', 'Remote → Local · 127.0.0.1:8080 ⇒ db:9000'],
  ])('%j reads "%s" / "%s"', (cfg, title, detail) => {
    expect(forwardTitle(cfg)).toBe(title);
    expect(forwardDetail(cfg)).toBe(detail);
  });
});

describe('running match', () => {
  const active = (fwd_id: string, over: Partial<ForwardConfig>): ActiveForward => ({ fwd_id, config: def({ id: 'other', ...over }) });

  it('matches by local port and direction only, the first in the list', () => {
    const list = [active('f1', { direction: 'remote' }), active('f2', { remote_host: 'elsewhere' }), active('f3', {})];
    expect(runningForward(def(), list)?.fwd_id).toBe('f2');
    expect(runningForward(def({ id: 'd2', label: 'twin' }), list)?.fwd_id).toBe('f2');
    expect(runningForward(def({ direction: 'remote' }), list)?.fwd_id).toBe('f1');
    expect(runningForward(def({ local_port: 8081 }), list)).toBeUndefined();
  });
});

describe('port parsing and checks', () => {
  it.each([
    [' 22', 22],
    ['+22', 22],
    ['80x', 80],
    ['0', 0],
    ['65536', 65536],
    ['abc', null],
    ['', null],
    ['-1', -1],
  ])('%j reads as %j', (text, want) => {
    expect(parsePort(text)).toBe(want);
  });

  const form = (over: Partial<ReturnType<typeof initialForm>>) => ({ ...initialForm(), remoteHost: 'db', localPort: '8080', remotePort: '5432', ...over });
  it.each([
    [{ remoteHost: '   ' }, 'Remote host is required.'],
    [{ remoteHost: '', localPort: '0' }, 'Remote host is required.'],
    [{ localPort: '0' }, 'Local port must be 1–65535.'],
    [{ localPort: '65536' }, 'Local port must be 1–65535.'],
    [{ localPort: 'abc' }, 'Local port must be 1–65535.'],
    [{ localPort: '0', remotePort: '0' }, 'Local port must be 1–65535.'],
    [{ remotePort: '65536' }, 'Remote port must be 1–65535.'],
    [{ remotePort: '' }, 'Remote port must be 1–65535.'],
    [{ localPort: ' 22', remotePort: '80x' }, null],
    [{ localPort: '65535', remotePort: '1' }, null],
  ])('%j → %j', (over, want) => {
    expect(validateForm(form(over))).toBe(want);
  });

  it('builds the record: trimmed texts, an empty local host as 127.0.0.1, the ports as numbers', () => {
    const rec = recordFromForm(form({ label: '  web ', localHost: '  ', localPort: ' 22', remoteHost: ' db ', remotePort: '80x', autoStart: true }), 'h9', null);
    expect(rec).toEqual({ id: '', host_id: 'h9', label: 'web', direction: 'local', local_host: '127.0.0.1', local_port: 22, remote_host: 'db', remote_port: 80, auto_start: true });
    expect(recordFromForm(form({}), 'h9', 'd7').id).toBe('d7');
  });

  it('fills the form from a definition for Edit', () => {
    expect(formFromConfig(def({ auto_start: true }))).toEqual({
      label: '',
      direction: 'local',
      localHost: '127.0.0.1',
      localPort: '8080',
      remoteHost: 'db',
      remotePort: '5432',
      autoStart: true,
    });
  });
});

describe('bind addresses', () => {
  it.each([
    ['local', '127.0.0.1', false],
    ['local', '', false],
    ['local', '127.0.1.1', false],
    ['local', 'localhost', false],
    ['local', '::1', false],
    ['local', '[::1]', false],
    ['local', '0.0.0.0', true],
    ['local', '192.168.1.5', true],
    ['local', '::', true],
    ['remote', '0.0.0.0', false],
  ] as const)('%s forward on %j reaches other computers: %s', (direction, local_host, want) => {
    expect(listensBeyondLoopback({ direction, local_host })).toBe(want);
  });
});

describe('byte counts', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1536, '1.50 KiB'],
    [10 * 1024 * 1024 + 1, '10.0 MiB'],
    [1024 ** 3, '1.00 GiB'],
    [250 * 1024 ** 3, '250 GiB'],
  ])('%d bytes read %s', (n, want) => {
    expect(formatBytes(n)).toBe(want);
  });
});
