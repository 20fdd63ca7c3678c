// The editor's calls: the remote file, the tab's mark, the blocking message.

import { sftpReadFile, sftpWriteFile } from '../bridge/files';
import { openDialog } from '../stores/dialogs';
import { tabStore } from '../stores/tabs';
import type { DocumentApi } from './document.svelte';

export function editorDocumentApi(tabId: string, hostId: string): DocumentApi {
  return {
    read: (path) => sftpReadFile(hostId, path),
    write: (path, text) => sftpWriteFile(hostId, path, text),
    markTab: (dirty) => tabStore.updateTab(tabId, { dirty }),
    async alert(message) {
      const { default: MessageDialog } = await import('../files/MessageDialog.svelte');
      await openDialog(MessageDialog, { message });
    },
  };
}
