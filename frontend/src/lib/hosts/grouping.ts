// Filtering and grouping of the host list.

import type { Host } from '../bridge/types';

export interface HostGroup {
  /** Empty for the hosts without a group (shown last, without a header). */
  name: string;
  hosts: Host[];
}

/** Hosts whose name or address contains the query, ignoring case; an empty query keeps all. */
export function filterHosts(hosts: readonly Host[], query: string): Host[] {
  const q = query.toLowerCase();
  if (!q) return [...hosts];
  return hosts.filter((h) => (h.name ?? '').toLowerCase().includes(q) || (h.host ?? '').toLowerCase().includes(q));
}

/** Groups by trimmed group name: named groups in locale order, then the empty group. Hosts keep their order. */
export function groupHosts(hosts: readonly Host[]): HostGroup[] {
  const groups = new Map<string, Host[]>();
  for (const h of hosts) {
    const name = (h.group ?? '').trim();
    const list = groups.get(name) ?? [];
    list.push(h);
    groups.set(name, list);
  }
  const named = [...groups.keys()].filter((n) => n !== '').sort((a, b) => a.localeCompare(b));
  const out = named.map((name) => ({ name, hosts: groups.get(name)! }));
  const ungrouped = groups.get('');
  if (ungrouped) out.push({ name: '', hosts: ungrouped });
  return out;
}

/**
 * Tracks which groups are collapsed: a group seen for the first time starts
 * collapsed; groups the user expanded stay expanded.
 */
export class GroupCollapse {
  private readonly seen = new Set<string>();
  collapsed = new Set<string>();

  /** Records the groups now shown; returns true when a new one was collapsed. */
  observe(groups: readonly HostGroup[]): boolean {
    let changed = false;
    for (const { name } of groups) {
      if (!name || this.seen.has(name)) continue;
      this.seen.add(name);
      this.collapsed.add(name);
      changed = true;
    }
    if (changed) this.collapsed = new Set(this.collapsed);
    return changed;
  }

  toggle(name: string): void {
    const next = new Set(this.collapsed);
    if (next.has(name)) next.delete(name);
    else next.add(name);
    this.collapsed = next;
  }

  collapseAll(groups: readonly HostGroup[]): void {
    this.collapsed = new Set(groups.map((g) => g.name).filter(Boolean));
  }

  expandAll(): void {
    this.collapsed = new Set();
  }

  isCollapsed(name: string): boolean {
    return name !== '' && this.collapsed.has(name);
  }
}

/** The theme variable for a host's colour dot ("--n3" for none or an unknown value). */
export function hostColorVar(color: string | undefined): string {
  return HOST_COLORS.find((c) => c.value === color && c.value !== '')?.variable ?? '--n3';
}

export const HOST_COLORS = [
  { value: '', variable: '--panel-3' },
  { value: 'red', variable: '--n11' },
  { value: 'green', variable: '--n14' },
  { value: 'blue', variable: '--n8' },
  { value: 'yellow', variable: '--n13' },
  { value: 'purple', variable: '--n15' },
] as const;
