// The page around a file browser tab: its dialogs, notices and the editor tab.

import type { FileEntry } from '../bridge/types';
import { confirmDialog, openDialog, promptDialog } from '../stores/dialogs';
import { notify } from '../stores/notifications';
import { tabStore } from '../stores/tabs';
import type { ExtractResult, PanelUi } from './panel.svelte';
import { promptValue } from './paths';

export function panelUi(hostId: string): PanelUi {
  return {
    async prompt(req) {
      const text = await promptDialog({
        title: req.title,
        placeholder: req.placeholder,
        initial: req.initial ?? '',
        testId: req.testId,
        // A blank text keeps the prompt open (OK does nothing).
        validate: (v) => (promptValue(v) === null ? '' : null),
      });
      return text === null ? null : promptValue(text);
    },
    confirmDelete: (title, message) =>
      confirmDialog({ title, message, confirmLabel: 'Delete', cancelLabel: 'Cancel', danger: true, testId: 'delete-confirm' }),
    async alert(message) {
      const { default: MessageDialog } = await import('./MessageDialog.svelte');
      await openDialog(MessageDialog, { message });
    },
    notify: (message) => notify({ kind: 'info', message }),
    async extract(entry, kind, dest) {
      const { default: ExtractDialog } = await import('./ExtractDialog.svelte');
      return ((await openDialog(ExtractDialog, { entry, kind, dest })) as ExtractResult | undefined) ?? null;
    },
    async permissions(entry, op) {
      const { default: PermissionDialog } = await import('./PermissionDialog.svelte');
      await openDialog(PermissionDialog, { hostId, entry, op });
    },
    openEditor(entry: FileEntry) {
      tabStore.open({ type: 'editor', hostId, title: entry.name, remotePath: entry.path });
    },
  };
}
