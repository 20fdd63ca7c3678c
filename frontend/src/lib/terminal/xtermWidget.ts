// The terminal widget on xterm.js with its fit and web-links add-ons.

import { FitAddon } from '@xterm/addon-fit';
import { WebLinksAddon } from '@xterm/addon-web-links';
import { Terminal } from '@xterm/xterm';
import '@xterm/xterm/css/xterm.css';
import { ignoring } from '../bridge/errors';
import { openExternal } from '../shell/external';
import { BlinkPause, namesBlinkMode } from './blinkPause';
import { OutputFeed } from './outputFeed';
import { paletteFor } from './palettes';
import type { TerminalWidget } from './session';
import type { Readable } from 'svelte/store';
import { TerminalPrefsHooks, type PrefsDeps, type PrefsTerminal, type TerminalPrefs } from './terminalPrefs';

export const TERMINAL_FONT = '"JetBrains Mono", "Fira Code", "Geist Mono Variable", monospace';

/** Waits for the bundled monospace font so the widget measures its cells right. */
export async function loadTerminalFont(size: number): Promise<void> {
  try {
    await Promise.all([
      document.fonts.load(`${size}px "Geist Mono Variable"`),
      document.fonts.load(`bold ${size}px "Geist Mono Variable"`),
    ]);
  } catch (err) {
    // The fallback fonts apply.
    ignoring('load the terminal font')(err);
  }
}

/**
 * The palette as it is: the widget paints the same background as the view
 * around it. (A transparent one would also be what reverse video draws its
 * text in, which left `top`'s header bar unreadable in the light theme.)
 */
function widgetTheme(theme: string) {
  return paletteFor(theme);
}

export class XtermWidget implements TerminalWidget {
  private readonly term: Terminal;
  private readonly fitAddon = new FitAddon();
  private readonly links: WebLinksAddon;
  // Output on its way in; what it holds is settled on dispose as well.
  private readonly feed: OutputFeed;
  private readonly blink: BlinkPause;

  // The clipboard and bell preferences, once attached.
  private prefs: TerminalPrefsHooks | null = null;

  constructor(
    private readonly container: HTMLElement,
    fontSize: number,
    theme: string,
  ) {
    this.term = new Terminal({
      fontFamily: TERMINAL_FONT,
      fontSize,
      lineHeight: 1.3,
      cursorBlink: true,
      allowTransparency: true,
      scrollback: 5000,
      theme: widgetTheme(theme),
    });
    this.links = new WebLinksAddon((_e, uri) => openExternal(uri));
    this.term.loadAddon(this.fitAddon);
    this.term.loadAddon(this.links);
    this.term.open(container);
    this.feed = new OutputFeed((output, done) => this.term.write(output, done));
    this.blink = new BlinkPause({
      get: () => this.term.options.cursorBlink === true,
      set: (on) => (this.term.options.cursorBlink = on),
    });
    // The cursor holds still while the user types (see blinkPause.ts).
    this.term.onData(() => this.blink.typed());
    // DECSET/DECRST, seen before the widget applies them (returning false lets it go on to).
    for (const final of ['h', 'l']) {
      this.term.parser.registerCsiHandler({ prefix: '?', final }, (params) => {
        if (namesBlinkMode(params)) this.blink.remoteSet();
        return false;
      });
    }
    this.fit();
  }

  get cols() {
    return this.term.cols;
  }
  get rows() {
    return this.term.rows;
  }
  fit() {
    try {
      this.fitAddon.fit();
    } catch {
      // Not laid out yet (a hidden tab): the next resize fits it.
    }
  }
  write(output: string | Uint8Array): Promise<void> {
    return this.feed.push(output);
  }
  onInput(fn: (text: string) => void) {
    this.term.onData(fn);
    // Mouse reports in the default encoding come this way (their bytes as
    // characters); programs that ask for it get their clicks too.
    this.term.onBinary(fn);
  }
  setKeyHook(fn: (e: KeyboardEvent) => boolean) {
    this.term.attachCustomKeyEventHandler(fn);
  }
  setTheme(theme: string) {
    this.term.options.theme = widgetTheme(theme);
  }
  setFontSize(px: number) {
    if (this.term.options.fontSize !== px) this.term.options.fontSize = px;
  }
  get alternateScreen() {
    return this.term.buffer.active.type === 'alternate';
  }
  focus() {
    this.term.focus();
  }
  /** Applies the clipboard and bell preferences to this widget (terminalPrefs.ts). */
  attachPreferences(prefs: Readable<TerminalPrefs>, deps?: PrefsDeps): TerminalPrefsHooks {
    this.prefs?.dispose();
    this.prefs = new TerminalPrefsHooks(this.term as unknown as PrefsTerminal, this.container, prefs, deps);
    return this.prefs;
  }
  /** Also releases the loaded add-ons. */
  dispose() {
    this.prefs?.dispose();
    this.blink.dispose();
    this.feed.dispose();
    this.term.dispose();
  }
}
