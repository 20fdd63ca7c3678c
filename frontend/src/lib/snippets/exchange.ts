// Shortcodes to and from a JSON file, through the same save and open dialogs
// as the host export (native in the desktop window, in-page in a browser).

import { reportError } from '../bridge/errors';
import { exportSnippets, importSnippets, type SnippetImport } from '../bridge/settings';
import { notify } from '../stores/notifications';

const shortcodes = (n: number) => (n === 1 ? '1 shortcode' : `${n} shortcodes`);

/** What an import says: how many came in and how many triggers were kept as they were. */
export function importSummary(r: SnippetImport): string {
  const parts = [r.imported === 0 ? 'No shortcode imported.' : `Imported ${shortcodes(r.imported)}.`];
  if (r.skipped > 0) parts.push(`Skipped ${r.skipped} that already ${r.skipped === 1 ? 'exists' : 'exist'}.`);
  if (r.invalid > 0) parts.push(`Left out ${r.invalid} without a trigger or command.`);
  return parts.join(' ');
}

/** Exports every shortcode; resolves once done (a cancelled dialog shows nothing). */
export async function exportSnippetsFile(): Promise<void> {
  try {
    const n = await exportSnippets();
    if (n > 0) notify({ kind: 'success', message: `Exported ${shortcodes(n)}.` });
  } catch (err) {
    reportError('Export shortcodes', err);
  }
}

/** Imports a file; true when the list may have changed. */
export async function importSnippetsFile(): Promise<boolean> {
  try {
    const r = await importSnippets();
    if (r.imported + r.skipped + r.invalid === 0) return false;
    notify({ kind: r.imported > 0 ? 'success' : 'info', message: importSummary(r) });
    return r.imported > 0;
  } catch (err) {
    reportError('Import shortcodes', err);
    return false;
  }
}
