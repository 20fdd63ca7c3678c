import { describe, expect, it } from 'vitest';
import type { Host } from '../bridge/types';
import { jumpChoices, routeText } from './hostForm';

const h = (id: string, jump = '', auth = 'password') => ({ id, name: id.toUpperCase(), host: `${id}.lan`, auth_type: auth, jump_host_id: jump }) as Host;

describe('jump host choices', () => {
  const hosts = [h('local', '', 'local'), h('a'), h('b', 'a'), h('c', 'b'), h('d')];

  it.each([
    ['a new host: every remote host', undefined, ['a', 'b', 'c', 'd']],
    ['a: not itself nor the hosts behind it', 'a', ['d']],
    ['b: not itself nor c behind it', 'b', ['a', 'd']],
    ['c: every other', 'c', ['a', 'b', 'd']],
  ])('%s', (_what, self, ids) => {
    expect(jumpChoices(hosts, self).map((x) => x.id)).toEqual(ids);
  });

  it('stops on a loop already stored', () => {
    const looped = [h('x', 'y'), h('y', 'x'), h('z')];
    expect(jumpChoices(looped, 'z').map((x) => x.id)).toEqual(['x', 'y']);
  });

  it('names the route', () => {
    expect(routeText(h('b', 'a'), hosts)).toBe('via A');
    expect(routeText(h('d'), hosts)).toBe('');
    expect(routeText(h('e', 'gone'), hosts)).toBe('');
  });
});
