// Sorting, size texts and filtering of a pane's entries.

import type { FileEntry } from '../bridge/types';

export type SortColumn = 'name' | 'size' | 'modified';
export type SortDirection = 'asc' | 'desc';
export interface SortOrder {
  column: SortColumn;
  direction: SortDirection;
}

export const DEFAULT_SORT: SortOrder = { column: 'name', direction: 'asc' };

function compare(a: FileEntry, b: FileEntry, column: SortColumn): number {
  switch (column) {
    case 'name': {
      const x = a.name.toLowerCase();
      const y = b.name.toLowerCase();
      return x < y ? -1 : x > y ? 1 : 0;
    }
    case 'size':
      return a.size - b.size;
    case 'modified': {
      const x = a.modTime ?? '';
      const y = b.modTime ?? '';
      return x < y ? -1 : x > y ? 1 : 0;
    }
  }
}

/** Folders first, then the rest, each group by the column; equal entries keep their order. */
export function sortEntries(entries: readonly FileEntry[], order: SortOrder): FileEntry[] {
  const sign = order.direction === 'asc' ? 1 : -1;
  const dirs = entries.filter((e) => e.isDir);
  const files = entries.filter((e) => !e.isDir);
  // Array.prototype.sort is stable.
  const by = (a: FileEntry, b: FileEntry) => sign * compare(a, b, order.column);
  return [...dirs.sort(by), ...files.sort(by)];
}

/** A click on a sort header: the same column flips, another starts ascending. */
export function clickSort(current: SortOrder, column: SortColumn): SortOrder {
  if (current.column === column) return { column, direction: current.direction === 'asc' ? 'desc' : 'asc' };
  return { column, direction: 'asc' };
}

/** The header's mark for the active sort column. */
export function sortMark(current: SortOrder, column: SortColumn): string {
  if (current.column !== column) return '';
  return current.direction === 'asc' ? ' ↑' : ' ↓';
}

/** "512 B", "1.5 KB", "2.0 MB" (no larger unit). */
export function sizeText(size: number): string {
  if (size < 1024) return `${size} B`;
  if (size < 1048576) return `${(size / 1024).toFixed(1)} KB`;
  return `${(size / 1048576).toFixed(1)} MB`;
}

/** Whether a name is a hidden one (starts with "."). */
export const isHidden = (name: string) => name.startsWith('.');

/** The entries a pane shows: hidden ones only when asked for. */
export function shownEntries(entries: readonly FileEntry[], showHidden: boolean): readonly FileEntry[] {
  return showHidden ? entries : entries.filter((e) => !isHidden(e.name));
}

/** The modification time as the user's locale writes it; empty when missing or unreadable. */
export function modifiedText(modTime: string | undefined, locale?: string): string {
  if (!modTime) return '';
  const d = new Date(modTime);
  return Number.isNaN(d.getTime()) ? '' : d.toLocaleString(locale);
}
