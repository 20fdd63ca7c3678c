// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { Host } from '../bridge/types';
import { filterHosts, GroupCollapse, groupHosts, hostColorVar } from './grouping';

const host = (name: string, addr: string, group?: string): Host => ({
  id: name,
  name,
  host: addr,
  port: 22,
  username: 'u',
  auth_type: 'password',
  favorite: false,
  sort_order: 0,
  locked: false,
  tmux_auto_attach: false,
  group,
});

const hosts = [
  host('web-1', '10.0.0.5', ' web '),
  host('alpha', 'a.example', 'db'),
  host('loose', '192.168.1.9'),
  host('Web-2', '10.0.0.6', 'Web'),
  host('blank', 'b.example', '   '),
  host('beta', 'b2.example', 'db'),
];

describe('groupHosts', () => {
  it('trims names, keeps case apart, sorts by locale, puts the ungrouped last, keeps host order', () => {
    const groups = groupHosts(hosts);
    const expected = ['db', 'web', 'Web'].sort((a, b) => a.localeCompare(b));
    expect(groups.map((g) => g.name)).toEqual([...expected, '']);
    expect(groups.find((g) => g.name === 'db')!.hosts.map((h) => h.name)).toEqual(['alpha', 'beta']);
    expect(groups.at(-1)!.hosts.map((h) => h.name)).toEqual(['loose', 'blank']);
  });
});

describe('filterHosts', () => {
  it.each([
    ['', 6],
    ['10.0', 2],
    ['WEB', 2],
    ['example', 3],
    ['nothing', 0],
  ])('%j keeps %i hosts (name or address, any case)', (q, n) => expect(filterHosts(hosts, q).length).toBe(n));
});

describe('GroupCollapse', () => {
  it('starts new groups collapsed, keeps expanded ones expanded, collapses later ones too', () => {
    const c = new GroupCollapse();
    c.observe(groupHosts(hosts.slice(0, 2)));
    expect([...c.collapsed].sort()).toEqual(['db', 'web']);
    c.toggle('db');
    expect(c.observe(groupHosts(hosts))).toBe(true);
    expect(c.isCollapsed('db')).toBe(false);
    expect(c.isCollapsed('Web')).toBe(true);
    expect(c.isCollapsed('')).toBe(false);
    expect(c.observe(groupHosts(hosts))).toBe(false);
  });

  it('collapseAll takes every named group; expandAll empties', () => {
    const c = new GroupCollapse();
    const groups = groupHosts(hosts);
    c.expandAll();
    expect(c.collapsed.size).toBe(0);
    c.collapseAll(groups);
    expect(c.collapsed.size).toBe(3);
  });
});

describe('hostColorVar', () => {
  it.each([
    ['red', '--n11'],
    ['green', '--n14'],
    ['blue', '--n8'],
    ['yellow', '--n13'],
    ['purple', '--n15'],
    ['', '--n3'],
    ['#22c55e', '--n3'],
    [undefined, '--n3'],
  ])('%s → %s', (color, v) => expect(hostColorVar(color)).toBe(v));
});
