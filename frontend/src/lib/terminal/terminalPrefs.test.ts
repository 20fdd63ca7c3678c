import { writable } from 'svelte/store';
import { describe, expect, it, vi } from 'vitest';
import { get } from 'svelte/store';
import { createSettingsStore } from '../stores/settings';
import { TerminalPrefsHooks, terminalPrefsFrom, type PrefsTerminal, type TerminalPrefs } from './terminalPrefs';

const defaults: TerminalPrefs = {
  copyOnSelect: false,
  copyWithFormatting: false,
  trimOnCopy: true,
  bracketedPaste: true,
  warnMultiLinePaste: true,
  termBell: 'off',
};

function fakeTerm(selection = '') {
  const handlers: Record<string, () => void> = {};
  const term: PrefsTerminal & { pasted: string[]; fire(name: string): void } = {
    options: {},
    cols: 80,
    pasted: [],
    hasSelection: () => selection !== '',
    getSelection: () => selection,
    getSelectionPosition: () => (selection ? { start: { x: 0, y: 0 }, end: { x: 3, y: 0 } } : undefined),
    paste(text) {
      this.pasted.push(text);
    },
    onSelectionChange: (fn) => ((handlers.selection = fn), { dispose: () => delete handlers.selection }),
    onBell: (fn) => ((handlers.bell = fn), { dispose: () => delete handlers.bell }),
    buffer: { active: { getLine: () => undefined } },
    fire: (name) => handlers[name]?.(),
  };
  return term;
}

function setup(prefs: Partial<TerminalPrefs>, selection = '', confirm = true) {
  const term = fakeTerm(selection);
  const store = writable({ ...defaults, ...prefs });
  const deps = { confirmPaste: vi.fn(async () => confirm), writeClipboard: vi.fn(async () => {}) };
  const el = document.createElement('div');
  const hooks = new TerminalPrefsHooks(term, el, store, deps);
  return { term, store, deps, el, hooks };
}

describe('terminal preferences', () => {
  it('bracketed paste off makes the widget ignore the mode; on lets it wrap', () => {
    const { term, store } = setup({ bracketedPaste: false });
    expect(term.options.ignoreBracketedPasteMode).toBe(true);
    store.update((p) => ({ ...p, bracketedPaste: true }));
    expect(term.options.ignoreBracketedPasteMode).toBe(false);
  });

  it('copies on select only when asked, trimmed when asked', () => {
    const off = setup({ copyOnSelect: false }, '  ls  ');
    off.term.fire('selection');
    expect(off.deps.writeClipboard).not.toHaveBeenCalled();
    const on = setup({ copyOnSelect: true }, '  ls \n');
    on.term.fire('selection');
    expect(on.deps.writeClipboard).toHaveBeenCalledWith('ls', null);
    const untrimmed = setup({ copyOnSelect: true, trimOnCopy: false }, '  ls \n');
    untrimmed.term.fire('selection');
    expect(untrimmed.deps.writeClipboard).toHaveBeenCalledWith('  ls \n', null);
  });

  it('copies HTML along with the text when formatting is on', () => {
    const { term, deps } = setup({ copyOnSelect: true, copyWithFormatting: true }, 'abc');
    term.fire('selection');
    const [text, html] = deps.writeClipboard.mock.calls[0] as unknown as [string, string];
    expect(text).toBe('abc');
    expect(html).toMatch(/^<pre style=/);
  });

  it('asks before a multi-line paste and pastes only on yes', async () => {
    const yes = setup({}, '', true);
    expect(await yes.hooks.paste('ls\npwd\n')).toBe(true);
    expect(yes.deps.confirmPaste).toHaveBeenCalledWith(['ls', 'pwd']);
    expect(yes.term.pasted).toEqual(['ls\npwd\n']);
    const no = setup({}, '', false);
    expect(await no.hooks.paste('ls\npwd')).toBe(false);
    expect(no.term.pasted).toEqual([]);
    const single = setup({}, '', false);
    expect(await single.hooks.paste('ls -la')).toBe(true);
    expect(single.deps.confirmPaste).not.toHaveBeenCalled();
    const unwarned = setup({ warnMultiLinePaste: false }, '', false);
    expect(await unwarned.hooks.paste('a\nb')).toBe(true);
    expect(unwarned.deps.confirmPaste).not.toHaveBeenCalled();
  });

  it('the bell follows the preference', () => {
    const { term, el, store } = setup({ termBell: 'off' });
    term.fire('bell');
    expect(el.classList.contains('bell-flash')).toBe(false);
    store.update((p) => ({ ...p, termBell: 'visual' }));
    term.fire('bell');
    expect(el.classList.contains('bell-flash')).toBe(true);
  });

  it('a paste event goes through the same path', async () => {
    const { el, term, deps } = setup({}, '', true);
    const ev = new Event('paste', { cancelable: true }) as ClipboardEvent;
    Object.defineProperty(ev, 'clipboardData', { value: { getData: () => 'a\nb' } });
    el.dispatchEvent(ev);
    expect(ev.defaultPrevented).toBe(true);
    await vi.waitFor(() => expect(term.pasted).toEqual(['a\nb']));
    expect(deps.confirmPaste).toHaveBeenCalled();
  });
});

describe('terminalPrefsFrom', () => {
  it('derives the defaults and stored values', async () => {
    const store = createSettingsStore({ getAllSettings: async () => ({ copyOnSelect: 'true', bracketedPaste: 'false', termBell: 'audible' }), setSetting: async () => {} });
    await store.load();
    expect(get(terminalPrefsFrom(store))).toEqual({
      copyOnSelect: true,
      copyWithFormatting: true,
      trimOnCopy: true,
      bracketedPaste: false,
      warnMultiLinePaste: true,
      termBell: 'audible',
    });
  });
});
