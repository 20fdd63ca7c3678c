// The entries of a pane's context menu, each shown only where it applies.

import type { FileEntry } from '../bridge/types';
import type { MenuItem } from '../ui/contextMenu';
import { archiveKind } from './paths';

export type Side = 'local' | 'remote';

export interface MenuActions {
  upload(): void;
  download(): void;
  openInEditor(): void;
  chmod(): void;
  chown(): void;
  zip(): void;
  gzip(): void;
  extract(): void;
  newFolder(): void;
  newFile(): void;
  rename(): void;
  remove(): void;
}

const sep: MenuItem = { label: '', separator: true };

/**
 * The menu for an entry of a pane. With several entries selected only what
 * works on a set is offered (transfer and delete).
 */
export function entryMenu(entry: FileEntry, side: Side, a: MenuActions, selected = 1): MenuItem[] {
  const items: MenuItem[] = [];
  const many = selected > 1;
  if (side === 'local') {
    items.push({ label: 'Upload to Remote', icon: 'upload', testId: 'fm-upload', action: a.upload }, sep);
  } else {
    items.push({ label: 'Download to Local', icon: 'download', testId: 'fm-download', action: a.download });
    if (!entry.isDir && !many) items.push({ label: 'Open in Editor', icon: 'pencil', testId: 'fm-edit', action: a.openInEditor });
    items.push(sep);
    if (!many) {
      items.push(
        { label: 'Chmod…', testId: 'fm-chmod', action: a.chmod },
        { label: 'Chown…', testId: 'fm-chown', action: a.chown },
        sep,
        { label: 'Zip…', testId: 'fm-zip', action: a.zip },
      );
      if (!entry.isDir) items.push({ label: 'Gzip', testId: 'fm-gzip', action: a.gzip });
      if (!entry.isDir && archiveKind(entry.name)) items.push({ label: 'Extract…', testId: 'fm-extract', action: a.extract });
      items.push(sep);
    }
    items.push(
      { label: 'New Folder', icon: 'folder', testId: 'fm-new-folder', action: a.newFolder },
      { label: 'New File', icon: 'file', testId: 'fm-new-file', action: a.newFile },
      sep,
    );
  }
  if (!many) items.push({ label: 'Rename', icon: 'pencil', testId: 'fm-rename', action: a.rename }, sep);
  items.push({ label: many ? `Delete ${selected} items` : 'Delete', icon: 'trash', danger: true, testId: 'fm-delete', action: a.remove });
  return items;
}
