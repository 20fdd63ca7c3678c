// The permission dialog's rules: octal validation, the symbolic preview and
// the summary line.

export type PermissionOp = 'chmod' | 'chown';
export type ApplyTo = 'all' | 'files' | 'dirs';

export const APPLY_TO_OPTIONS: { value: ApplyTo; label: string }[] = [
  { value: 'all', label: 'Files & Dirs' },
  { value: 'files', label: 'Files only' },
  { value: 'dirs', label: 'Dirs only' },
];

/** 3 or 4 characters, each an octal digit. */
export const validMode = (mode: string) => /^[0-7]{3,4}$/.test(mode);

/** One or more decimal digits. */
export const validId = (id: string) => /^[0-9]+$/.test(id);

/** "rwxr-xr-x" for 755 (a leading fourth digit is not shown); "?????????" when invalid. */
export function modePreview(mode: string): string {
  if (!validMode(mode)) return '?????????';
  return [...mode.slice(-3)]
    .map((c) => {
      const d = Number(c);
      return `${d & 4 ? 'r' : '-'}${d & 2 ? 'w' : '-'}${d & 1 ? 'x' : '-'}`;
    })
    .join('');
}

/** The words naming what a recursive change reaches; empty when it reaches the entry alone. */
export function scopeText(isDir: boolean, recursive: boolean, applyTo: ApplyTo): string {
  if (!isDir || !recursive) return '';
  return applyTo === 'files' ? 'all files under' : applyTo === 'dirs' ? 'all directories under' : 'all items under';
}

export interface PermissionInput {
  op: PermissionOp;
  name: string;
  isDir: boolean;
  mode: string;
  uid: string;
  gid: string;
  recursive: boolean;
  applyTo: ApplyTo;
}

/** The line under the inputs that says what Apply will do. */
export function summaryLine(p: PermissionInput): string {
  const scope = scopeText(p.isDir, p.recursive, p.applyTo);
  if (p.op === 'chmod') {
    if (!validMode(p.mode)) return 'Enter a valid octal mode (e.g. 755)';
    return `chmod ${p.mode} ${scope} ${p.name}`.trim();
  }
  if (!validId(p.uid) || !validId(p.gid)) return 'Enter valid UID and GID numbers';
  return `chown ${p.uid}:${p.gid} ${scope} ${p.name}`.trim();
}

/** Whether Apply can be pressed. */
export function canApply(p: PermissionInput): boolean {
  return p.op === 'chmod' ? validMode(p.mode) : validId(p.uid) && validId(p.gid);
}
