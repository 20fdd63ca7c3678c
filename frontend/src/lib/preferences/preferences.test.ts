import { describe, expect, it, vi } from 'vitest';
import { savePassword, savePreference, switchIntegration, toggleOn, toggledValue } from './preferences';

function deps(fail = false) {
  return {
    set: vi.fn(async () => {
      if (fail) throw new Error('disk full');
    }),
    setLanguage: vi.fn(),
    applyFontSize: vi.fn(),
    log: vi.fn(),
  };
}

describe('toggles', () => {
  it.each([
    ['copyOnSelect', undefined, false, 'true'],
    ['trimOnCopy', undefined, true, 'false'],
    ['trimOnCopy', 'false', false, 'true'],
    ['secure_mode', 'true', true, 'false'],
    ['bracketedPaste', 'yes', false, 'true'],
  ])('%s stored as %s shows %s and writes %s', (key, stored, on, writes) => {
    const map: Record<string, string> = stored === undefined ? {} : { [key]: stored };
    expect(toggleOn(map, key)).toBe(on);
    expect(toggledValue(map, key)).toBe(writes);
  });
});

describe('savePreference', () => {
  it('saves, keeps the value and applies the font size', async () => {
    const map: Record<string, string> = {};
    const d = deps();
    expect(await savePreference(map, 'fontSize', '16', d)).toBe(true);
    expect(d.set).toHaveBeenCalledWith('fontSize', '16');
    expect(map.fontSize).toBe('16');
    expect(d.applyFontSize).toHaveBeenCalledWith('16');
  });

  it('a failed save leaves the map and logs "Failed to save setting"', async () => {
    const map: Record<string, string> = { copyOnSelect: 'false' };
    const d = deps(true);
    expect(await savePreference(map, 'copyOnSelect', 'true', d)).toBe(false);
    expect(map.copyOnSelect).toBe('false');
    expect(d.log).toHaveBeenCalledWith('Failed to save setting', 'copyOnSelect', expect.any(Error));
    expect(d.applyFontSize).not.toHaveBeenCalled();
  });

  it('switches the language even when the save fails', async () => {
    const map: Record<string, string> = {};
    const d = deps(true);
    await savePreference(map, 'language', 'ja', d);
    expect(d.setLanguage).toHaveBeenCalledWith('ja');
    expect(map.language).toBeUndefined();
  });
});

describe('savePassword', () => {
  it('a mismatch never reaches the back end', async () => {
    const setSecurePassword = vi.fn(async () => {});
    const out = await savePassword('a', 'b', { setSecurePassword, remember: vi.fn() });
    expect(out).toEqual({ ok: false, message: 'settings.privacy.passwordMismatch', isKey: true });
    expect(setSecurePassword).not.toHaveBeenCalled();
  });

  it('saves a password and marks it set in the store', async () => {
    const remember = vi.fn();
    const out = await savePassword('pw', 'pw', { setSecurePassword: async () => {}, remember });
    expect(out).toMatchObject({ ok: true, message: 'settings.privacy.passwordSaved', passwordSet: true });
    expect(remember).toHaveBeenCalledWith('secure_password', 'set');
  });

  it('two empty fields clear the password', async () => {
    const remember = vi.fn();
    const setSecurePassword = vi.fn(async () => {});
    const out = await savePassword('', '', { setSecurePassword, remember });
    expect(setSecurePassword).toHaveBeenCalledWith('');
    expect(out.passwordSet).toBe(false);
    expect(remember).toHaveBeenCalledWith('secure_password', '');
  });

  it('shows the failure text, or the catalogue text when there is none', async () => {
    const remember = vi.fn();
    const long = await savePassword('x', 'x', {
      setSecurePassword: async () => {
        throw new Error('bcrypt: password length exceeds 72 bytes');
      },
      remember,
    });
    expect(long).toEqual({ ok: false, message: 'bcrypt: password length exceeds 72 bytes', isKey: false });
    const bare = await savePassword('x', 'x', {
      setSecurePassword: () => Promise.reject('no'),
      remember,
    });
    expect(bare).toEqual({ ok: false, message: 'settings.privacy.passwordSaveFailed', isKey: true });
    expect(remember).not.toHaveBeenCalled();
  });
});

describe('switchIntegration', () => {
  it('turns on from nothing and records it; a failure changes nothing', async () => {
    const map: Record<string, string> = {};
    const call = vi.fn(async () => {});
    expect(await switchIntegration(map, call)).toBe(true);
    expect(call).toHaveBeenCalledWith(true);
    expect(map.kelvor_db_integration).toBe('true');
    const failing = vi.fn(() => Promise.reject(new Error('port in use')));
    expect(await switchIntegration(map, failing, vi.fn())).toBe(false);
    expect(failing).toHaveBeenCalledWith(false);
    expect(map.kelvor_db_integration).toBe('true');
  });
});
