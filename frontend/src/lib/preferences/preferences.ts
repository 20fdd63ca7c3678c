// What the preferences dialog reads and writes: every control saves at once.

import { getAllSettings } from '../bridge/settings';
import { setKelvorDBIntegration, setSecurePassword } from '../bridge/services';
import { errorText } from '../bridge/errors';

/** Every setting as stored, for the dialog's controls. */
export function readAllSettings(): Promise<Record<string, string>> {
  return getAllSettings();
}

export const FONT_SIZES = ['12', '13', '14', '15', '16', '18', '20'] as const;
export const TERM_FONT_SIZES = ['10', '11', '12', '13', '14', '15', '16', '18', '20'] as const;

export const EDITOR_THEMES: readonly { value: string; label: string }[] = [
  { value: 'one-dark', label: 'One Dark' },
  { value: 'one-light', label: 'One Light' },
  { value: 'dracula', label: 'Dracula' },
  { value: 'solarized-dark', label: 'Solarized Dark' },
  { value: 'solarized-light', label: 'Solarized Light' },
  { value: 'material-dark', label: 'Material Dark' },
  { value: 'nord', label: 'Nord' },
  { value: 'github-dark', label: 'GitHub Dark' },
  { value: 'github-light', label: 'GitHub Light' },
  { value: 'monokai', label: 'Monokai' },
];

export const BELL_MODES = ['off', 'visual', 'audible'] as const;

/** The choices of "sftp_connections": SSH connections one large transfer may use. */
export const SFTP_CONNECTIONS = ['1', '2', '3'] as const;

/**
 * The choice a stored "sftp_connections" stands for, read as the back end
 * reads it: a number above 3 is 3, anything but 2 or more (nothing, empty,
 * not a number) is 1.
 */
export function sftpConnectionsChoice(map: Record<string, string>): (typeof SFTP_CONNECTIONS)[number] {
  const v = map.sftp_connections ?? '';
  if (!/^\d+$/.test(v)) return '1';
  const n = Number(v);
  return n >= 3 ? '3' : n === 2 ? '2' : '1';
}

/** The seven inactivity timeouts (seconds) with their catalogue keys. */
export const TIMEOUTS: readonly { value: string; key: string }[] = [
  { value: '0', key: 'settings.privacy.timeout.never' },
  { value: '30', key: 'settings.privacy.timeout.30s' },
  { value: '60', key: 'settings.privacy.timeout.1m' },
  { value: '120', key: 'settings.privacy.timeout.2m' },
  { value: '300', key: 'settings.privacy.timeout.5m' },
  { value: '600', key: 'settings.privacy.timeout.10m' },
  { value: '1800', key: 'settings.privacy.timeout.30m' },
];

/** The toggles of the dialog with their defaults while the key is absent. */
export const TOGGLE_DEFAULTS: Readonly<Record<string, boolean>> = {
  copyOnSelect: false,
  copyWithFormatting: true,
  bracketedPaste: true,
  warnMultiLinePaste: true,
  trimOnCopy: true,
  autoOpenTerminal: true,
  restoreTabsOnStart: true,
  secure_mode: false,
  secure_lost_focus: false,
  kelvor_db_integration: false,
};

/** Whether a toggle shows on: "true" is on, another stored value off, nothing the default. */
export function toggleOn(map: Record<string, string>, key: string): boolean {
  const v = map[key];
  if (v === undefined || v === '') return TOGGLE_DEFAULTS[key] ?? false;
  return v === 'true';
}

/** The value a switch writes: "false" when it shows on, "true" when off. */
export function toggledValue(map: Record<string, string>, key: string): string {
  return toggleOn(map, key) ? 'false' : 'true';
}

export interface SaveDeps {
  /** Saves into the back end and the settings store (settingsStore.set). */
  set(key: string, value: string): Promise<void>;
  setLanguage(code: string): void;
  applyFontSize(px: string): void;
  log?: (...args: unknown[]) => void;
}

/**
 * Saves one preference. On success the value goes into the dialog's map (the
 * store has it from deps.set) and a font size is applied at once; a failure
 * changes neither and is only written to the console. The language switches
 * at once, saved or not.
 */
export async function savePreference(
  map: Record<string, string>,
  key: string,
  value: string,
  deps: SaveDeps,
): Promise<boolean> {
  if (key === 'language') deps.setLanguage(value);
  try {
    await deps.set(key, value);
  } catch (err) {
    (deps.log ?? console.error)('Failed to save setting', key, err);
    return false;
  }
  map[key] = value;
  if (key === 'fontSize') deps.applyFontSize(value);
  return true;
}

export interface PasswordDeps {
  setSecurePassword(password: string): Promise<void>;
  /** Records in the settings store whether a password is set now. */
  remember(key: string, value: string): void;
}

export interface PasswordOutcome {
  ok: boolean;
  /** A catalogue key (when key is true) or a text to show. */
  message: string;
  isKey: boolean;
  /** Whether a password is set after the attempt (unchanged on failure). */
  passwordSet?: boolean;
}

/**
 * The password block's save: differing fields never reach the back end; an
 * empty password clears the stored one. The settings store's
 * "secure_password" entry is what the lock screen reads; its value only has
 * to be empty or not.
 */
export async function savePassword(
  next: string,
  confirm: string,
  deps: Partial<PasswordDeps> = {},
): Promise<PasswordOutcome> {
  if (next !== confirm) return { ok: false, message: 'settings.privacy.passwordMismatch', isKey: true };
  try {
    await (deps.setSecurePassword ?? setSecurePassword)(next);
  } catch (err) {
    const text = err instanceof Error && err.message ? err.message : '';
    return text
      ? { ok: false, message: text, isKey: false }
      : { ok: false, message: 'settings.privacy.passwordSaveFailed', isKey: true };
  }
  deps.remember?.('secure_password', next === '' ? '' : 'set');
  return { ok: true, message: 'settings.privacy.passwordSaved', isKey: true, passwordSet: next !== '' };
}

/**
 * The integration switch: SetKelvorDBIntegration with the new state, and
 * on success "true"/"false" into the dialog's map. A failure changes nothing
 * (only the console records it).
 */
export async function switchIntegration(
  map: Record<string, string>,
  call: (on: boolean) => Promise<void> = setKelvorDBIntegration,
  log: (...args: unknown[]) => void = console.error,
): Promise<boolean> {
  const next = map.kelvor_db_integration !== 'true';
  try {
    await call(next);
  } catch (err) {
    log('Failed to switch the KelvorDB integration', errorText(err));
    return false;
  }
  map.kelvor_db_integration = next ? 'true' : 'false';
  return true;
}
