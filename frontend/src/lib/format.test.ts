import { describe, expect, it } from 'vitest';
import { hostAddress } from './format';

describe('hostAddress', () => {
  it.each([
    [{ host: 'localhost', port: 22, username: 'me' }, 'me@localhost:22'],
    [{ host: 'box.lan', port: 2222, username: '' }, 'box.lan:2222'],
    [{ host: '::1', port: 22, username: 'root' }, 'root@[::1]:22'],
    [{ host: '[fe80::1]', port: 22, username: 'u' }, 'u@[fe80::1]:22'],
    [{ host: 'h', port: 0, username: 'u' }, 'u@h'],
  ])('%j → %s', (h, expected) => {
    expect(hostAddress(h)).toBe(expected);
  });
});
