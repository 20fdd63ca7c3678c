// One terminal view's life: binding to a back-end terminal (new or, for a
// re-created view of the same tab, the one in the registry), streaming output
// in and keystrokes out, resizing, snippet expansion, tmux detach and titles.
// The widget is behind a small interface so the logic runs without a browser.

import type { Readable } from 'svelte/store';
import { errorText, ignoring } from '../bridge/errors';
import type { Snippet, TmuxActiveWindow } from '../bridge/types';
import type { Tab } from '../stores/tabs';
import { popupKeyAction, SnippetInput } from './snippets';

/** What the view needs of the terminal emulator widget. */
export interface TerminalWidget {
  readonly cols: number;
  readonly rows: number;
  fit(): void;
  /** Settles once the widget has taken the output in (parsed it into its buffer); bytes are UTF-8. */
  write(output: string | Uint8Array): Promise<void>;
  onInput(fn: (text: string) => void): void;
  /** The hook sees every key event first; returning false swallows it. */
  setKeyHook(fn: (e: KeyboardEvent) => boolean): void;
  setTheme(theme: string): void;
  /** The cell font size in px; the caller refits. */
  setFontSize(px: number): void;
  /** True while a full-screen program (vim, less, nano) holds the alternate screen. */
  readonly alternateScreen: boolean;
  focus(): void;
  dispose(): void;
}

export interface SessionDeps {
  openTerminal(hostId: string, cols: number, rows: number): Promise<string>;
  tmuxAttachSession(hostId: string, session: string, cols: number, rows: number): Promise<string>;
  terminalInput(id: string, text: string): Promise<void>;
  terminalResize(id: string, cols: number, rows: number): Promise<void>;
  closeTerminal(id: string): Promise<void>;
  listSnippets(): Promise<Snippet[]>;
  tmuxGetActiveWindow(hostId: string, session: string): Promise<TmuxActiveWindow | null>;
  subscribe(event: string, fn: (...args: any[]) => unknown): () => void;
  subscribeBytes(event: string, fn: (...args: any[]) => unknown): () => void;
  registry: {
    get(tabId: string): string | undefined;
    set(tabId: string, id: string): void;
    delete(tabId: string): void;
    opening(tabId: string, id: Promise<string | undefined>): void;
    pending(tabId: string): Promise<string | undefined> | undefined;
  };
  tabExists(tabId: string): boolean;
  updateTab(tabId: string, fields: Partial<Tab>): void;
  hostName(hostId: string): string | undefined;
  theme: Readable<string>;
  /** The hosts the page has connected. */
  connected: Readable<Set<string>>;
  /** Connects the host again after its connection was lost. */
  reconnect(hostId: string): Promise<void>;
  /** The terminal font size in px; a change applies to the open widget at once. */
  fontSize: Readable<number>;
  /** Per host, what automatic reconnecting is doing ('' or missing: nothing). */
  reconnectNotes: Readable<Record<string, string>>;
}

/** The line a terminal shows when its host's connection has dropped. */
export function lostLine(reason: string): string {
  return `\r\n\x1b[31mConnection lost: ${reason} — press Enter to reconnect\x1b[0m\r\n`;
}

export const TITLE_POLL_MS = 5000;

/**
 * Ctrl+Shift+V pastes; so does Ctrl+V, except while a full-screen program
 * holds the alternate screen: there the widget sends it as ^V (vim's block
 * selection, nano's and emacs's page down).
 */
export function isPasteKey(e: Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey'>, alternateScreen: boolean): boolean {
  const isV = e.code === 'KeyV' || e.key === 'v' || e.key === 'V';
  if (!isV || !e.ctrlKey || e.altKey || e.metaKey) return false;
  return e.shiftKey || !alternateScreen;
}
/** tmux's detach command: Ctrl-B, then "d". */
export const TMUX_DETACH = '\x02d';

export class TerminalSession {
  terminalId = '';
  ready = false;
  readonly input: SnippetInput;
  private readonly offs: (() => void)[] = [];
  private dataOff: (() => void) | null = null;
  private titleTimer: ReturnType<typeof setInterval> | null = null;
  private destroyed = false;
  // Why the host's connection dropped, while this terminal waits to come back.
  private lostReason: string | null = null;
  private reconnecting = false;
  private lastNote = '';
  // The size the back end was last told.
  private sentSize = { cols: 0, rows: 0 };

  constructor(
    private readonly tab: Tab,
    private readonly widget: TerminalWidget,
    private readonly deps: SessionDeps,
    private readonly changed: () => void = () => {},
  ) {
    this.input = new SnippetInput((text) => this.send(text), changed);
  }

  /** Runs once the widget is open and fitted. */
  async start(): Promise<void> {
    const { deps, tab, widget } = this;
    this.offs.push(deps.theme.subscribe((t) => widget.setTheme(t)));
    let firstSize = true;
    this.offs.push(
      deps.fontSize.subscribe((px) => {
        // The widget was made with the current size.
        if (firstSize) {
          firstSize = false;
          return;
        }
        widget.setFontSize(px);
        this.resized(true);
      }),
    );
    widget.setKeyHook((e) => this.keyHook(e));
    this.offs.push(deps.subscribe('snippets:changed', () => void this.loadSnippets()));
    this.offs.push(deps.subscribe(`host:disconnected:${tab.hostId}`, (reason: unknown) => this.lost(reason)));
    // Connected again (Enter here, or Connect in the host list): a new shell in place.
    this.offs.push(
      deps.connected.subscribe((ids) => {
        if (this.lostReason !== null && ids.has(tab.hostId)) void this.rebind();
      }),
    );
    this.offs.push(
      deps.reconnectNotes.subscribe((notes) => {
        const note = notes[tab.hostId] ?? '';
        if (note && note !== this.lastNote && this.lostReason !== null) void widget.write(`${note}\r\n`);
        this.lastNote = note;
      }),
    );
    widget.onInput((text) => {
      if (this.terminalId) this.input.input(text);
    });
    await this.loadSnippets();
    if (this.destroyed) return;
    await this.bind();
  }

  /** Opens (or finds) the tab's back-end terminal and streams its output into the widget. */
  private async bind(): Promise<void> {
    const { deps, tab, widget } = this;

    // A view of this tab destroyed while its session opened left the open in flight.
    const known = deps.registry.get(tab.id) ?? (await deps.registry.pending(tab.id));
    if (this.destroyed) return;
    const cols = widget.cols;
    const rows = widget.rows;
    let id: string;
    if (known) {
      id = known;
      deps.terminalResize(id, cols, rows).catch(ignoring(`resize terminal ${id}`));
    } else {
      const open = tab.tmuxSession
        ? deps.tmuxAttachSession(tab.hostId, tab.tmuxSession, cols, rows)
        : deps.openTerminal(tab.hostId, cols, rows);
      // Settled whatever this view's fate: the tab keeps the session, or a closed tab ends it.
      const settled = open.then(
        (opened) => {
          if (deps.tabExists(tab.id)) deps.registry.set(tab.id, opened);
          else deps.closeTerminal(opened).catch(ignoring(`close terminal ${opened}`));
          return opened;
        },
        () => undefined,
      );
      deps.registry.opening(tab.id, settled);
      try {
        id = await open;
        await settled;
      } catch (err) {
        if (!this.destroyed) void widget.write(`\x1b[31mError: ${errorText(err)}\x1b[0m\r\n`);
        return;
      }
      if (this.destroyed) return;
    }
    this.sentSize = { cols, rows };
    this.terminalId = id;
    this.ready = true;
    if (tab.tmuxSession) this.startTitleTimer(tab.tmuxSession);
    // The transport may wait for the widget before it hands over more output.
    this.dataOff = deps.subscribeBytes(`terminal:data:${id}`, (chunk: unknown) =>
      typeof chunk === 'string' || ArrayBuffer.isView(chunk) ? widget.write(chunk as string | Uint8Array) : undefined,
    );
    this.changed();
  }

  /** The host's connection dropped: the output so far stays, input waits for Enter. */
  private lost(reason: unknown): void {
    if (this.destroyed || this.lostReason !== null) return;
    this.lostReason = typeof reason === 'string' && reason ? reason : 'connection lost';
    this.dataOff?.();
    this.dataOff = null;
    if (this.titleTimer) clearInterval(this.titleTimer);
    this.titleTimer = null;
    // The back end has closed that terminal with the connection.
    this.deps.registry.delete(this.tab.id);
    this.terminalId = '';
    this.ready = false;
    this.input.dismiss();
    void this.widget.write(lostLine(this.lostReason));
    this.changed();
  }

  /** Enter after a loss: connect the host again; the connected store then rebinds. */
  private async reconnect(): Promise<void> {
    if (this.reconnecting) return;
    this.reconnecting = true;
    void this.widget.write('Reconnecting…\r\n');
    try {
      await this.deps.reconnect(this.tab.hostId);
    } catch (err) {
      if (!this.destroyed) void this.widget.write(`\x1b[31mError: ${errorText(err)}\x1b[0m — press Enter to try again\r\n`);
    } finally {
      this.reconnecting = false;
    }
  }

  private async rebind(): Promise<void> {
    if (this.destroyed || this.lostReason === null) return;
    this.lostReason = null;
    await this.bind();
  }

  /**
   * The container changed size: fit the widget and tell the back end. With
   * onlyIfChanged, only when the fitted size differs from the one last sent
   * (the first report after the start, which may be the start's own size).
   */
  resized(onlyIfChanged = false): void {
    const { widget } = this;
    widget.fit();
    if (!this.terminalId) return;
    if (onlyIfChanged && widget.cols === this.sentSize.cols && widget.rows === this.sentSize.rows) return;
    this.sentSize = { cols: widget.cols, rows: widget.rows };
    this.deps.terminalResize(this.terminalId, widget.cols, widget.rows).catch(ignoring(`resize terminal ${this.terminalId}`));
  }

  detach(): void {
    if (this.terminalId) this.send(TMUX_DETACH);
  }

  /** Tab or a click on a suggestion row. */
  accept(index?: number): void {
    if (!this.terminalId) return;
    if (this.input.accept(index)) this.widget.focus();
  }

  destroy(): void {
    if (this.destroyed) return;
    this.destroyed = true;
    if (this.titleTimer) clearInterval(this.titleTimer);
    this.offs.splice(0).forEach((off) => off());
    this.dataOff?.();
    if (this.deps.tabExists(this.tab.id)) return;
    // The tab is closed: its session ends, also when this view had not bound
    // to it yet (one still opening is ended when it settles).
    const id = this.terminalId || this.deps.registry.get(this.tab.id);
    this.deps.registry.delete(this.tab.id);
    if (id) this.deps.closeTerminal(id).catch(ignoring(`close terminal ${id}`));
  }

  /**
   * One TerminalInput call per text, issued at once: both transports keep a
   * terminal's calls in the order they were made, so keystrokes reach the
   * remote side in the order typed without waiting for each answer (which
   * would add a round trip to every key typed while one is in flight).
   */
  private send(text: string): void {
    if (!this.terminalId) return;
    this.deps.terminalInput(this.terminalId, text).catch(ignoring(`send input to terminal ${this.terminalId}`));
  }

  private async loadSnippets(): Promise<void> {
    let list: Snippet[] = [];
    try {
      list = (await this.deps.listSnippets()) ?? [];
    } catch (err) {
      ignoring('load snippets')(err);
      list = [];
    }
    if (!this.destroyed) this.input.setSnippets(list);
  }

  private keyHook(e: KeyboardEvent): boolean {
    if (this.lostReason !== null) {
      // Nothing to type into: Enter reconnects, every other key waits.
      if (e.type === 'keydown' && e.key === 'Enter') {
        e.preventDefault();
        void this.reconnect();
      }
      return false;
    }
    if (e.type !== 'keydown') return true;
    if (isPasteKey(e, this.widget.alternateScreen)) {
      // Not the widget's: the browser pastes, and the widget sends the pasted text.
      return false;
    }
    if (this.tab.tmuxSession && e.shiftKey && (e.ctrlKey || e.metaKey) && (e.code === 'KeyD' || e.key.toLowerCase() === 'd')) {
      e.preventDefault();
      this.detach();
      return false;
    }
    if (this.input.suggestions.length) {
      const action = popupKeyAction(e.key);
      if (action) {
        e.preventDefault();
        if (action === 'accept') this.accept();
        else if (action === 'next') this.input.next();
        else if (action === 'previous') this.input.previous();
        else this.input.dismiss();
        return false;
      }
    }
    return true;
  }

  private startTitleTimer(session: string): void {
    const name = this.deps.hostName(this.tab.hostId) ?? this.tab.title;
    this.titleTimer = setInterval(() => {
      this.deps.tmuxGetActiveWindow(this.tab.hostId, session).then(
        (w) => {
          if (!this.destroyed && w?.session && w.window) {
            this.deps.updateTab(this.tab.id, { title: `${name} › ${w.session}:${w.window}` });
          }
        },
        ignoring(`read the active tmux window of ${session}`),
      );
    }, TITLE_POLL_MS);
  }
}
