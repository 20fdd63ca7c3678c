// What the preferences dialog reads and writes.

import { getAllSettings } from '../bridge/settings';

/** Every setting as stored, for the dialog's controls. */
export function readAllSettings(): Promise<Record<string, string>> {
  return getAllSettings();
}
