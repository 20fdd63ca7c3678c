// Importing an export file whose secrets are sealed under a passphrase: the
// back end answers ImportHosts with "passphrase required", the page asks for
// it and opens the file with ImportSealedHosts.

import { errorText, ignoring } from '../bridge/errors';
import { importSealedHosts } from '../bridge/hosts';
import { openDialog } from '../stores/dialogs';

export const PASSPHRASE_REQUIRED = 'passphrase required';
export const WRONG_PASSPHRASE = 'wrong passphrase';

export const isPassphraseRequired = (err: unknown) => errorText(err) === PASSPHRASE_REQUIRED;

/** Shows the passphrase dialog; null when cancelled. */
export async function askPassphrase(error: string): Promise<string | null> {
  const { default: PassphraseDialog } = await import('./PassphraseDialog.svelte');
  return (await openDialog(PassphraseDialog, { error })) ?? null;
}

/**
 * Asks until the passphrase opens the file or the user gives up (0, and the
 * back end forgets the file). A wrong one asks again with "wrong passphrase";
 * nothing is imported until the right one is given.
 */
export async function importSealedFile(
  ask: (error: string) => Promise<string | null> = askPassphrase,
  importSealed: (passphrase: string) => Promise<number> = importSealedHosts,
): Promise<number> {
  let error = '';
  for (;;) {
    const passphrase = await ask(error);
    if (!passphrase) {
      await importSealed('').catch(ignoring('drop the sealed export file'));
      return 0;
    }
    try {
      return await importSealed(passphrase);
    } catch (err) {
      if (errorText(err) !== WRONG_PASSPHRASE) throw err;
      error = WRONG_PASSPHRASE;
    }
  }
}
