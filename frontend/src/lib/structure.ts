// The page's layering rules, checked over the import lines of its source files:
// components reach the back end only through feature modules and stores, and
// the ui/ primitives know nothing of stores or the back end.

export interface ImportLine {
  /** As written: './x', '../bridge/api', 'svelte'. */
  specifier: string;
  /** `import type ...` or `export type ... from`: erased from the build. */
  typeOnly: boolean;
}

const STATIC = /^\s*(import|export)\s+(type\s+)?([^'";]*?\s+from\s+)?['"]([^'"]+)['"]/gm;
const DYNAMIC = /\bimport\(\s*['"]([^'"]+)['"]\s*\)/g;

/** Every import and re-export of a .ts or .svelte source, static and dynamic. */
export function importLines(source: string): ImportLine[] {
  const out: ImportLine[] = [];
  for (const m of source.matchAll(STATIC)) {
    const [, , typeWord, from, specifier] = m;
    // `export const x = ...` has no from-part and no specifier; a bare `import 'x'` has no from-part.
    if (m[1] === 'export' && !from) continue;
    out.push({ specifier, typeOnly: !!typeWord });
  }
  for (const m of source.matchAll(DYNAMIC)) out.push({ specifier: m[1], typeOnly: false });
  return out;
}

/** The folder of src/lib a relative import lands in ('bridge', 'ui', ...), or null for a package or a file outside lib. */
export function libFolderOf(fromFile: string, specifier: string): { folder: string; file: string } | null {
  if (!specifier.startsWith('.')) return null;
  const target = joinPath(fromFile.split('/').slice(0, -1), specifier);
  const m = /^(?:src\/)?lib\/([^/]+)(?:\/(.*))?$/.exec(target);
  if (!m) return null;
  return { folder: m[2] === undefined ? '' : m[1], file: m[2] ?? m[1] };
}

// What a component may take from bridge/: the shapes and the error texts.
const COMPONENT_SAFE = new Set(['types', 'types.ts', 'errors', 'errors.ts']);

/** The layering faults of one file (path relative to the frontend folder, e.g. "src/lib/ui/Icon.svelte"). */
export function structureFaults(file: string, source: string): string[] {
  const faults: string[] = [];
  const inLib = /^(?:src\/)?lib\/([^/]+)\//.exec(file)?.[1] ?? '';
  for (const line of importLines(source)) {
    const target = libFolderOf(file, line.specifier);
    if (!target) continue;
    if (file.endsWith('.svelte') && inLib !== 'bridge' && target.folder === 'bridge' && !line.typeOnly && !COMPONENT_SAFE.has(target.file)) {
      faults.push(`${file}: a component imports the bridge API (${line.specifier}); call a feature module or a store`);
    }
    if (inLib === 'ui' && (target.folder === 'stores' || (target.folder === 'bridge' && !line.typeOnly))) {
      faults.push(`${file}: a ui/ primitive imports ${target.folder === 'stores' ? 'a store' : 'the bridge'} (${line.specifier})`);
    }
  }
  return faults;
}

/** The folder parts joined with a relative specifier, "." and ".." resolved. */
function joinPath(dir: string[], specifier: string): string {
  const parts = [...dir];
  for (const p of specifier.split('/')) {
    if (p === '..') parts.pop();
    else if (p !== '.' && p !== '') parts.push(p);
  }
  return parts.join('/');
}
