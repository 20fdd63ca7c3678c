// Paths and filters of the in-page file chooser (browser mode). Paths are the
// back end's, which runs on a POSIX system.

import { localGetHome, localListDir } from '../bridge/files';
import type { FileEntry } from '../bridge/types';

/** The user's home folder on the back end's machine. */
export const homeFolder = (): Promise<string> => localGetHome();

/** A folder's entries on the back end's machine. */
export const listFolder = (path: string): Promise<FileEntry[]> => localListDir(path);

export function joinPath(dir: string, name: string): string {
  if (!dir) return name;
  return dir.endsWith('/') ? dir + name : `${dir}/${name}`;
}

/** The folder above; "/" stays "/". */
export function parentDir(dir: string): string {
  const trimmed = dir.replace(/\/+$/, '');
  const i = trimmed.lastIndexOf('/');
  return i <= 0 ? '/' : trimmed.slice(0, i);
}

/** The glob patterns in a request's filters ("*.json", ...); empty when any file will do. */
export function filterPatterns(filters: unknown): string[] {
  if (!Array.isArray(filters)) return [];
  const out: string[] = [];
  for (const f of filters) {
    const raw =
      typeof f === 'string'
        ? f
        : f && typeof f === 'object'
          ? ((f as Record<string, unknown>).patterns ?? (f as Record<string, unknown>).pattern ?? (f as Record<string, unknown>).extensions)
          : undefined;
    const list = Array.isArray(raw) ? raw : [raw];
    for (const p of list) {
      if (typeof p !== 'string') continue;
      for (const part of p.split(/[;,]/)) {
        const t = part.trim();
        if (t) out.push(t);
      }
    }
  }
  return out.includes('*') || out.includes('*.*') ? [] : out;
}

function globToRegExp(glob: string): RegExp {
  const body = glob.replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.');
  return new RegExp(`^${body}$`, 'i');
}

export function matchesPatterns(name: string, patterns: readonly string[]): boolean {
  return patterns.length === 0 || patterns.some((p) => globToRegExp(p).test(name));
}

/** Folders first, then files, each by name; hidden entries ("." first) after the others. */
export function sortEntries(entries: readonly FileEntry[]): FileEntry[] {
  const rank = (e: FileEntry) => (e.isDir ? 0 : 2) + (e.name.startsWith('.') ? 1 : 0);
  return [...entries].sort((a, b) => rank(a) - rank(b) || a.name.localeCompare(b.name));
}

/** The entries a chooser of this kind lists: folders, and the files that match the filters (none for folders). */
export function visibleEntries(entries: readonly FileEntry[], kind: string, patterns: readonly string[]): FileEntry[] {
  return sortEntries(entries.filter((e) => e.isDir || (kind !== 'directory' && matchesPatterns(e.name, patterns))));
}

/** A failure that means the back end has no folder listing at all. */
export function isUnknownMethod(message: string): boolean {
  return /unknown method/i.test(message);
}
