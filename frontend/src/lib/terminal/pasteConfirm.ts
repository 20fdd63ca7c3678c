// The confirmation shown before a paste of several lines.

import { openDialog } from '../stores/dialogs';
import { pastePreview } from './clipboard';

/** "Paste 3 lines?" with the first lines; true when the user says paste. */
export async function confirmMultiLinePaste(lines: string[]): Promise<boolean> {
  const { default: PasteConfirmDialog } = await import('./PasteConfirmDialog.svelte');
  return (await openDialog(PasteConfirmDialog, { count: lines.length, preview: pastePreview(lines) })) === true;
}
