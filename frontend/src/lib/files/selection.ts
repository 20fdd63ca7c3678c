// Selection in a pane: a click selects one entry, Ctrl (Cmd) adds or removes
// one, Shift extends from the last clicked entry over the shown order.

export interface Selection {
  /** Paths of the selected entries. */
  paths: ReadonlySet<string>;
  /** The entry a Shift-click extends from. */
  anchor: string | null;
}

export const EMPTY_SELECTION: Selection = { paths: new Set(), anchor: null };

export interface ClickKeys {
  ctrl?: boolean;
  shift?: boolean;
}

/** The selection after a click on the entry at `path`; `order` is the shown order of paths. */
export function clickSelect(current: Selection, order: readonly string[], path: string, keys: ClickKeys = {}): Selection {
  if (keys.shift && current.anchor !== null) {
    const from = order.indexOf(current.anchor);
    const to = order.indexOf(path);
    if (from >= 0 && to >= 0) {
      const [lo, hi] = from < to ? [from, to] : [to, from];
      const range = order.slice(lo, hi + 1);
      const paths = new Set(keys.ctrl ? [...current.paths, ...range] : range);
      return { paths, anchor: current.anchor };
    }
  }
  if (keys.ctrl) {
    const paths = new Set(current.paths);
    if (paths.has(path)) paths.delete(path);
    else paths.add(path);
    return { paths, anchor: path };
  }
  return { paths: new Set([path]), anchor: path };
}

/** A right-click keeps a selection that holds the entry, otherwise selects it alone. */
export function contextSelect(current: Selection, path: string): Selection {
  return current.paths.has(path) ? current : { paths: new Set([path]), anchor: path };
}

/** The selected entries in the order given. */
export function selectedOf<T extends { path: string }>(entries: readonly T[], selection: Selection): T[] {
  return entries.filter((e) => selection.paths.has(e.path));
}
