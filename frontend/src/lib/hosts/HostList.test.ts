import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { Bridge } from '../bridge';
import { useBridge } from '../bridge/api';
import { MemoryTransport } from '../bridge/testing';
import type { Host } from '../bridge/types';
import { hostStore } from '../stores/hosts';
import { sidebarStore } from '../stores/sidebar';
import HostList from './HostList.svelte';

const base = { port: 22, username: 'u', auth_type: 'password', favorite: false, sort_order: 0, locked: false, tmux_auto_attach: false } as const;
const hosts: Host[] = [
  { ...base, id: 'local', name: 'vm', host: 'localhost', auth_type: 'local', color: '#22c55e' },
  { ...base, id: 'a', name: 'alpha', host: '10.0.0.1' },
  { ...base, id: 'b', name: 'beta', host: 'b.example', locked: true },
  { ...base, id: 'c', name: 'gamma', host: 'g.example', group: 'Prod' },
];

let transport: MemoryTransport;

beforeEach(async () => {
  let list = [...hosts];
  transport = new MemoryTransport({
    ListHosts: () => list,
    DeleteHost: (id: string) => {
      if (id === 'b') throw new Error('cannot delete');
      list = list.filter((h) => h.id !== id);
      return null;
    },
    SaveHost: () => 'id',
  });
  useBridge(new Bridge(() => transport));
  sidebarStore.searchQuery.set('');
  await hostStore.load();
});

const rows = () => screen.getAllByTestId('host-row').map((r) => r.dataset.hostId);
const menuTexts = () => within(screen.getByTestId('host-menu')).getAllByRole('menuitem').map((b) => b.textContent?.trim());

function renderList() {
  return render(HostList, { props: { onedit: vi.fn(), onexport: vi.fn() } });
}

describe('HostList', () => {
  it('starts groups collapsed and filters by name or address', async () => {
    renderList();
    expect(rows()).toEqual(['local', 'a', 'b']);
    await fireEvent.click(screen.getByTestId('host-group'));
    expect(rows()).toEqual(['c', 'local', 'a', 'b']);
    sidebarStore.searchQuery.set('10.0');
    await waitFor(() => expect(rows()).toEqual(['a']));
    sidebarStore.searchQuery.set('zzz');
    await waitFor(() => expect(screen.getByTestId('host-list-empty').textContent).toBe('No matching hosts.'));
  });

  it.each([
    { id: 'local', items: ['Connect'], note: 'Built-in connection' },
    { id: 'b', items: ['Connect', 'Unlock'], note: null },
    { id: 'a', items: ['Connect', 'Edit', 'Lock', 'Export', 'Select', 'Delete'], note: null },
  ])('host menu of $id', async ({ id, items, note }) => {
    renderList();
    const row = screen.getAllByTestId('host-row').find((r) => r.dataset.hostId === id)!;
    await fireEvent.contextMenu(row);
    await screen.findByTestId('host-menu');
    expect(menuTexts()).toEqual(items);
    expect(screen.getByTestId('host-menu').textContent?.includes('Built-in connection')).toBe(!!note);
  });

  it('selection: local host has no checkbox, select all takes every filtered host but it, delete needs two presses and skips failures', async () => {
    renderList();
    await fireEvent.contextMenu(screen.getAllByTestId('host-row')[1]);
    await fireEvent.click(await screen.findByTestId('hm-select'));
    expect(screen.getAllByTestId('host-select').length).toBe(2);
    const del = screen.getByTestId('bulk-delete');
    expect(del.textContent?.trim()).toBe('Delete 1');

    // Hosts of collapsed groups count too: they pass the filter.
    await fireEvent.click(screen.getByTestId('select-all'));
    expect(del.textContent?.trim()).toBe('Delete 3');
    await fireEvent.click(del);
    expect(del.textContent?.trim()).toBe('Confirm delete');
    expect(transport.calls.filter((c) => c.method === 'DeleteHost')).toEqual([]);

    await fireEvent.click(del);
    await waitFor(() => expect(screen.queryByTestId('bulk-bar')).toBeNull());
    expect(transport.calls.filter((c) => c.method === 'DeleteHost').map((c) => c.args[0]).sort()).toEqual(['a', 'b', 'c']);
    expect(rows()).toEqual(['local', 'b']);
  });

  it('select all with nothing selectable in the filter stays unticked', async () => {
    renderList();
    await fireEvent.contextMenu(screen.getAllByTestId('host-row')[1]);
    await fireEvent.click(await screen.findByTestId('hm-select'));
    await fireEvent.click(screen.getByTestId('select-all'));
    await fireEvent.click(screen.getByTestId('select-all')); // none selected now
    sidebarStore.searchQuery.set('localhost');
    await waitFor(() => expect(rows()).toEqual(['local']));
    const box = screen.getByTestId('select-all') as HTMLInputElement;
    await fireEvent.click(box);
    expect(box.checked).toBe(false);
    expect(screen.getByTestId('bulk-count').textContent).toContain('0');
  });

  it('cancel clears a pending confirmation and the selection', async () => {
    renderList();
    await fireEvent.contextMenu(screen.getAllByTestId('host-row')[1]);
    await fireEvent.click(await screen.findByTestId('hm-select'));
    await fireEvent.click(screen.getByTestId('bulk-delete'));
    await fireEvent.click(screen.getByTestId('bulk-cancel'));
    expect(screen.queryByTestId('bulk-bar')).toBeNull();
    await fireEvent.contextMenu(screen.getAllByTestId('host-row')[1]);
    await fireEvent.click(await screen.findByTestId('hm-select'));
    expect(screen.getByTestId('bulk-delete').textContent?.trim()).toBe('Delete 1');
  });
});
