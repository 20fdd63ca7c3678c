// Importing an export file, and keeping the host list current when hosts
// arrive from elsewhere (an import, a host created from an opened link).

import { importHosts, importSSHConfig, onHostImported, onHostsImported } from '../bridge/hosts';
import type { SSHConfigImport } from '../bridge/types';
import { hostStore } from '../stores/hosts';
import { importSealedFile, isPassphraseRequired } from '../dialogs/importSealed';

/** Asks the back end to import a file the user picks; resolves with how many hosts were added (0: cancelled). */
export async function importHostsFile(): Promise<number> {
  const count = await importHosts().catch((err) => {
    if (isPassphraseRequired(err)) return importSealedFile();
    throw err;
  });
  if (count > 0) void hostStore.load();
  return count;
}

/** Adds the hosts of ~/.ssh/config and reloads the list when any came. */
export async function importSSHConfigHosts(): Promise<SSHConfigImport> {
  const result = await importSSHConfig();
  if (result.imported > 0) void hostStore.load();
  return result;
}

/** The status line for an ~/.ssh/config import. */
export function sshConfigImportText(r: SSHConfigImport): string {
  const hosts = r.imported === 1 ? '1 host' : `${r.imported} hosts`;
  const skipped = r.skipped.length ? `, ${r.skipped.length} skipped` : '';
  return `Imported ${hosts} from ~/.ssh/config${skipped}`;
}

/** Reloads the host list on "hosts:imported" and "host:imported"; returns the function that stops. */
export function followImports(): () => void {
  const offs = [onHostsImported(() => void hostStore.load()), onHostImported(() => void hostStore.load())];
  return () => offs.forEach((off) => off());
}
