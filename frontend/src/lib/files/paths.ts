// Path rules of the file browser. Remote paths are used as the server lists
// them: listing "/" gives entries under "//", and nothing is cleaned.

/** The folder above: the last piece dropped; "/" when nothing is left ("//etc" → "/"). */
export function parentPath(path: string): string {
  return path.split('/').slice(0, -1).join('/') || '/';
}

/** A name inside a folder, joined as the browser joins them (folder + "/" + name). */
export function childPath(folder: string, name: string): string {
  return `${folder}/${name}`;
}

/** The folder an archive is extracted into by default: the path cut before its last "/". */
export function archiveFolder(path: string): string {
  const p = path.replace(/\/+$/, '');
  const i = p.lastIndexOf('/');
  return i <= 0 ? '/' : p.slice(0, i);
}

/** The archive Zip… proposes: the path without trailing "/" and ".zip" added. */
export function zipTarget(path: string): string {
  return `${path.replace(/\/+$/, '')}.zip`;
}

export type ArchiveKind = 'gz' | 'zip' | 'targz';

/** The kind of archive a file name names (endings compared case-sensitively); null for none. */
export function archiveKind(name: string): ArchiveKind | null {
  if (name.endsWith('.tar.gz') || name.endsWith('.tgz')) return 'targz';
  if (name.endsWith('.zip')) return 'zip';
  if (name.endsWith('.gz')) return 'gz';
  return null;
}

/** A prompt's text as its action gets it; null while it is blank (the prompt stays). */
export function promptValue(text: string): string | null {
  const t = text.trim();
  return t === '' ? null : t;
}

