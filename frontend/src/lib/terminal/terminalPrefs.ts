// The clipboard and bell preferences applied to one xterm.js terminal: copy
// on select, copying with formatting and trimming, bracketed paste on or off,
// the confirmation before a multi-line paste, and the bell.

import type { IBufferRange, IDisposable, ITheme } from '@xterm/xterm';
import { derived, type Readable } from 'svelte/store';
import { logIgnored } from '../bridge/errors';
import { settingsStore, type SettingsStore } from '../stores/settings';
import { ring } from './bell';
import { copiedText, pastedLines, selectionHtml, writeClipboard, type LineSource } from './clipboard';

export interface TerminalPrefs {
  copyOnSelect: boolean;
  copyWithFormatting: boolean;
  trimOnCopy: boolean;
  bracketedPaste: boolean;
  warnMultiLinePaste: boolean;
  termBell: string;
}

/** The preferences as the settings store derives them. */
export function terminalPrefsFrom(store: SettingsStore = settingsStore): Readable<TerminalPrefs> {
  return derived(
    [store.copyOnSelect, store.copyWithFormatting, store.trimOnCopy, store.bracketedPaste, store.warnMultiLinePaste, store.termBell],
    ([copyOnSelect, copyWithFormatting, trimOnCopy, bracketedPaste, warnMultiLinePaste, termBell]) => ({
      copyOnSelect,
      copyWithFormatting,
      trimOnCopy,
      bracketedPaste,
      warnMultiLinePaste,
      termBell,
    }),
  );
}

/** What the hooks need of the xterm.js terminal. */
export interface PrefsTerminal {
  options: { ignoreBracketedPasteMode?: boolean; fontFamily?: string; theme?: ITheme };
  cols: number;
  hasSelection(): boolean;
  getSelection(): string;
  getSelectionPosition(): IBufferRange | undefined;
  paste(text: string): void;
  onSelectionChange(fn: () => void): IDisposable;
  onBell(fn: () => void): IDisposable;
  buffer: { active: { getLine(y: number): { getCell(x: number): ReturnType<LineSource['cell']> } | undefined } };
}

export interface PrefsDeps {
  /** Asks before a paste of several lines; true pastes. */
  confirmPaste(lines: string[]): Promise<boolean>;
  writeClipboard(text: string, html: string | null): Promise<void>;
}

export class TerminalPrefsHooks {
  private prefs: TerminalPrefs = {
    copyOnSelect: false,
    copyWithFormatting: true,
    trimOnCopy: true,
    bracketedPaste: true,
    warnMultiLinePaste: true,
    termBell: 'off',
  };
  private readonly offs: (() => void)[] = [];

  constructor(
    private readonly term: PrefsTerminal,
    private readonly container: HTMLElement,
    prefs: Readable<TerminalPrefs>,
    private readonly deps: PrefsDeps = { confirmPaste: async () => true, writeClipboard },
  ) {
    this.offs.push(
      prefs.subscribe((p) => {
        this.prefs = p;
        // Off: pasted text is never wrapped, even when the program asked for it.
        term.options.ignoreBracketedPasteMode = !p.bracketedPaste;
      }),
    );
    const sel = term.onSelectionChange(() => {
      if (this.prefs.copyOnSelect && term.hasSelection()) this.copySelection();
    });
    const bell = term.onBell(() => ring(this.prefs.termBell, container));
    this.offs.push(
      () => sel.dispose(),
      () => bell.dispose(),
    );
    const oncopy = (e: ClipboardEvent) => this.oncopy(e);
    const onpaste = (e: ClipboardEvent) => this.onpaste(e);
    // Capture: before xterm.js's own handlers on its text area.
    container.addEventListener('copy', oncopy, true);
    container.addEventListener('paste', onpaste, true);
    this.offs.push(
      () => container.removeEventListener('copy', oncopy, true),
      () => container.removeEventListener('paste', onpaste, true),
    );
  }

  /** The selection as the clipboard gets it: text (trimmed when asked) and, when asked, HTML. */
  selectionData(): { text: string; html: string | null } | null {
    if (!this.term.hasSelection()) return null;
    const text = copiedText(this.term.getSelection(), this.prefs.trimOnCopy);
    const range = this.term.getSelectionPosition();
    let html: string | null = null;
    if (this.prefs.copyWithFormatting && range) {
      const buf = this.term.buffer.active;
      const src: LineSource = { cols: this.term.cols, cell: (x, y) => buf.getLine(y)?.getCell(x) };
      html = selectionHtml(src, range, this.term.options.theme ?? {}, this.term.options.fontFamily ?? 'monospace');
    }
    return { text, html };
  }

  copySelection(): void {
    const data = this.selectionData();
    if (!data || !data.text) return;
    this.deps.writeClipboard(data.text, data.html).catch((err) => logIgnored('copy the terminal selection', err));
  }

  /**
   * Pastes text into the terminal through the preferences: a text of several
   * lines waits for the user's yes when the warning is on. Every paste of the
   * view (paste event, Ctrl+V, menus) should come here.
   */
  async paste(text: string): Promise<boolean> {
    if (!text) return false;
    const lines = pastedLines(text);
    if (this.prefs.warnMultiLinePaste && lines && lines.length > 1 && !(await this.deps.confirmPaste(lines))) return false;
    this.term.paste(text);
    return true;
  }

  private oncopy(e: ClipboardEvent) {
    const data = this.selectionData();
    if (!data || !e.clipboardData) return;
    e.clipboardData.setData('text/plain', data.text);
    if (data.html) e.clipboardData.setData('text/html', data.html);
    e.preventDefault();
    e.stopImmediatePropagation();
  }

  private onpaste(e: ClipboardEvent) {
    const text = e.clipboardData?.getData('text/plain') ?? '';
    if (!text) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    void this.paste(text);
  }

  dispose(): void {
    this.offs.splice(0).forEach((off) => off());
  }
}
