// @vitest-environment node
import { writable } from 'svelte/store';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { EventHub } from '../bridge/events';
import { createTabStore, type Tab } from '../stores/tabs';
import { createTerminalRegistry } from '../stores/terminals';
import { lostLine, TerminalSession, TITLE_POLL_MS, TMUX_DETACH, type SessionDeps, type TerminalWidget } from './session';

class FakeWidget implements TerminalWidget {
  cols = 80;
  rows = 24;
  written: (string | Uint8Array)[] = [];
  themes: string[] = [];
  fontSizes: number[] = [];
  alternateScreen = false;
  input: (text: string) => void = () => {};
  hook: (e: KeyboardEvent) => boolean = () => true;
  focused = 0;
  fit = vi.fn();
  write(t: string | Uint8Array) {
    this.written.push(t);
    return Promise.resolve();
  }
  onInput(fn: (text: string) => void) {
    this.input = fn;
  }
  setKeyHook(fn: (e: KeyboardEvent) => boolean) {
    this.hook = fn;
  }
  setTheme(t: string) {
    this.themes.push(t);
  }
  setFontSize(px: number) {
    this.fontSizes.push(px);
  }
  focus() {
    this.focused++;
  }
  dispose() {}
}

const key = (key: string, mods: Partial<KeyboardEvent> = {}) =>
  ({ type: 'keydown', key, shiftKey: false, ctrlKey: false, metaKey: false, preventDefault() {}, ...mods }) as KeyboardEvent;

function setup(
  opts: {
    open?: () => Promise<string>;
    tmux?: string;
    snippets?: () => Promise<any[]>;
    input?: (id: string, text: string) => Promise<void>;
    reconnect?: (hostId: string) => Promise<void>;
  } = {},
) {
  const hub = new EventHub();
  const tabs = createTabStore();
  const id = tabs.open({ type: 'terminal', title: 'web', hostId: 'h1', ...(opts.tmux ? { tmuxSession: opts.tmux } : {}) });
  const tab = tabs.snapshot().tabs[0] as Tab;
  const registry = createTerminalRegistry();
  const theme = writable('dark');
  const connected = writable(new Set<string>(['h1']));
  const fontSize = writable(13);
  const notes = writable<Record<string, string>>({});
  const calls: [string, ...unknown[]][] = [];
  const rec =
    <T>(name: string, answer: (...a: any[]) => Promise<T>) =>
    (...args: any[]) => {
      calls.push([name, ...args]);
      return answer(...args);
    };
  const deps: SessionDeps = {
    openTerminal: rec('OpenTerminal', opts.open ?? (async () => 'h1-term-1')),
    tmuxAttachSession: rec('TmuxAttachSession', async () => 'h1-term-9'),
    terminalInput: rec('TerminalInput', opts.input ?? (async () => {})),
    terminalResize: rec('TerminalResize', async () => {}),
    closeTerminal: rec('CloseTerminal', async () => {}),
    listSnippets: rec('ListSnippets', opts.snippets ?? (async () => [{ id: 's', trigger: 'up', command: 'uptime' }])),
    tmuxGetActiveWindow: rec('TmuxGetActiveWindow', async () => ({ session: 'main', window: 'vim' })),
    subscribe: (e, fn) => hub.subscribe(e, fn),
    subscribeBytes: (e, fn) => hub.subscribeBytes(e, fn),
    registry,
    tabExists: (t) => tabs.snapshot().tabs.some((x) => x.id === t),
    updateTab: tabs.updateTab,
    hostName: (h) => (h === 'h1' ? 'web' : undefined),
    theme,
    connected,
    reconnect: rec('Reconnect', opts.reconnect ?? (async () => {})),
    fontSize,
    reconnectNotes: notes,
  };
  const make = () => {
    const widget = new FakeWidget();
    return { widget, session: new TerminalSession(tab, widget, deps) };
  };
  const named = (n: string) => calls.filter((c) => c[0] === n).map((c) => c.slice(1));
  return { hub, tabs, tabId: id, registry, theme, connected, fontSize, notes, calls, named, make };
}

afterEach(() => vi.useRealTimers());

/** Lets answered calls and the calls they release run. */
const settle = () => new Promise((r) => setTimeout(r));

describe('opening', () => {
  it('opens a terminal of the fitted size, registers it and streams output', async () => {
    const t = setup();
    const { widget, session } = t.make();
    await session.start();
    expect(t.named('OpenTerminal')).toEqual([['h1', 80, 24]]);
    expect(t.registry.get(t.tabId)).toBe('h1-term-1');
    expect(session.ready).toBe(true);
    t.hub.emit('terminal:data:h1-term-1', ['hello\r\n']);
    t.hub.emit('terminal:data:h1-term-2', ['not mine']);
    // Output that came as UTF-8 bytes goes to the widget as it is.
    const bytes = new TextEncoder().encode('été\r\n');
    t.hub.emit('terminal:data:h1-term-1', [bytes]);
    expect(widget.written).toEqual(['hello\r\n', bytes]);
    expect(widget.written[1]).toBe(bytes);
  });

  it('output is handed on with the promise of the widget taking it in', async () => {
    const t = setup();
    const { widget, session } = t.make();
    await session.start();
    let takenIn!: () => void;
    widget.write = (text: string | Uint8Array) => {
      widget.written.push(text);
      return new Promise<void>((r) => (takenIn = r));
    };
    const done = t.hub.emit('terminal:data:h1-term-1', ['slow']);
    let settled = false;
    void done?.then(() => (settled = true));
    await settle();
    expect(settled).toBe(false);
    takenIn();
    await done;
    expect(widget.written).toEqual(['slow']);
  });

  it('a tmux tab attaches to its session', async () => {
    const t = setup({ tmux: 'work' });
    await t.make().session.start();
    expect(t.named('TmuxAttachSession')).toEqual([['h1', 'work', 80, 24]]);
    expect(t.named('OpenTerminal')).toEqual([]);
  });

  it('a failed open writes one red error line and stays inert', async () => {
    const t = setup({ open: async () => Promise.reject(new Error('not connected')) });
    const { widget, session } = t.make();
    await session.start();
    expect(widget.written).toEqual(['\x1b[31mError: not connected\x1b[0m\r\n']);
    widget.input('x');
    expect(t.named('TerminalInput')).toEqual([]);
    expect(session.ready).toBe(false);
  });

  it('snippets that cannot be listed count as none', async () => {
    const t = setup({ snippets: async () => Promise.reject(new Error('x')) });
    const { session } = t.make();
    await session.start();
    expect(session.input.snippets).toEqual([]);
  });
});

describe('a view re-created for the same tab', () => {
  it('binds to the registered terminal with one resize and no new open; closing it keeps the session', async () => {
    const t = setup();
    const first = t.make();
    await first.session.start();
    first.session.destroy();
    expect(t.named('CloseTerminal')).toEqual([]);
    const second = t.make();
    second.widget.cols = 100;
    await second.session.start();
    expect(t.named('OpenTerminal').length).toBe(1);
    expect(t.named('TerminalResize')).toEqual([['h1-term-1', 100, 24]]);
    t.hub.emit('terminal:data:h1-term-1', ['after']);
    expect(first.widget.written).toEqual([]);
    expect(second.widget.written).toEqual(['after']);
  });

  it('a view re-created while the session opens binds to that session; no second one opens', async () => {
    let answer!: (id: string) => void;
    const t = setup({ open: () => new Promise<string>((r) => (answer = r)) });
    const first = t.make();
    const firstStart = first.session.start();
    await settle();
    expect(t.named('OpenTerminal').length).toBe(1);
    first.session.destroy(); // the tab moves to the other panel
    const second = t.make();
    const secondStart = second.session.start();
    await settle();
    answer('h1-term-1');
    await Promise.all([firstStart, secondStart]);
    expect(t.named('OpenTerminal').length).toBe(1);
    expect(second.session.terminalId).toBe('h1-term-1');
    expect(t.registry.get(t.tabId)).toBe('h1-term-1');
    expect(t.named('CloseTerminal')).toEqual([]);
    t.hub.emit('terminal:data:h1-term-1', ['late']);
    expect(second.widget.written).toEqual(['late']);
  });

  it('closing the tab before a re-created view has bound still closes the session', async () => {
    let listed!: () => void;
    let lists = 0;
    // The second view waits for its snippets.
    const t = setup({ snippets: () => (++lists === 1 ? Promise.resolve([]) : new Promise((r) => (listed = () => r([])))) });
    const first = t.make();
    await first.session.start();
    first.session.destroy();
    const second = t.make();
    const secondStart = second.session.start();
    await settle();
    t.tabs.close(t.tabId);
    second.session.destroy();
    listed();
    await secondStart;
    expect(t.named('CloseTerminal')).toEqual([['h1-term-1']]);
    expect(t.registry.get(t.tabId)).toBeUndefined();
  });

  it('a tab closed while its session opens ends that session once it is open', async () => {
    let answer!: (id: string) => void;
    const t = setup({ open: () => new Promise<string>((r) => (answer = r)) });
    const { session } = t.make();
    const started = session.start();
    await settle();
    t.tabs.close(t.tabId);
    session.destroy();
    answer('h1-term-1');
    await started;
    await settle();
    expect(t.named('CloseTerminal')).toEqual([['h1-term-1']]);
    expect(t.registry.get(t.tabId)).toBeUndefined();
  });

  it('closing the tab closes the session and forgets it', async () => {
    const t = setup();
    const { session } = t.make();
    await session.start();
    t.tabs.close(t.tabId);
    session.destroy();
    expect(t.named('CloseTerminal')).toEqual([['h1-term-1']]);
    expect(t.registry.get(t.tabId)).toBeUndefined();
    expect(t.hub.listenerCount('terminal:data:h1-term-1')).toBe(0);
    expect(t.hub.listenerCount('snippets:changed')).toBe(0);
  });
});

describe('input, keys and resize', () => {
  it('sends keystrokes and expands snippets', async () => {
    const t = setup();
    const { widget, session } = t.make();
    await session.start();
    for (const c of '#up') widget.input(c);
    widget.input('\r');
    await settle();
    expect(t.named('TerminalInput').map((c) => c[1])).toEqual(['#', 'u', 'p', '\x7f\x7f\x7fuptime\r']);
  });

  it('issues every input call at once, in typing order, whether or not earlier ones are answered', async () => {
    const answers: (() => void)[] = [];
    const sent: string[] = [];
    const t = setup({
      input: (_id, text) => {
        sent.push(text);
        return new Promise<void>((resolve, reject) => answers.push(text === 'b' ? () => reject(new Error('lost')) : resolve));
      },
    });
    const { widget, session } = t.make();
    await session.start();
    for (const c of 'abc') widget.input(c);
    // Nothing answered yet: all three are out, in order.
    expect(sent).toEqual(['a', 'b', 'c']);
    // A failed call is swallowed and does not hold up what follows.
    answers[1]();
    await settle();
    widget.input('d');
    expect(sent).toEqual(['a', 'b', 'c', 'd']);
    answers.forEach((answer) => answer());
    await settle();
  });

  it('the popup keys are swallowed only while suggestions show', async () => {
    const t = setup();
    const { widget, session } = t.make();
    await session.start();
    expect(widget.hook(key('Tab'))).toBe(true);
    widget.input('#');
    widget.input('u');
    expect(widget.hook(key('ArrowDown'))).toBe(false);
    expect(widget.hook(key('Escape'))).toBe(false);
    expect(session.input.suggestions).toEqual([]);
    widget.input('p');
    expect(widget.hook(key('Tab'))).toBe(false);
    await settle();
    expect(t.named('TerminalInput').at(-1)).toEqual(['h1-term-1', '\x7f\x7f\x7f#up']);
    expect(widget.focused).toBe(1);
  });

  it.each([
    { tmux: 'main', key: 'D', code: 'KeyD', swallowed: true },
    // Another keyboard layout: the key's place counts.
    { tmux: 'main', key: 'В', code: 'KeyD', swallowed: true },
    { tmux: undefined, key: 'D', code: 'KeyD', swallowed: false },
  ])('Ctrl+Shift+$key with tmux session $tmux', async ({ tmux, key: name, code, swallowed }) => {
    const t = setup({ tmux });
    const { widget, session } = t.make();
    await session.start();
    expect(widget.hook(key(name, { shiftKey: true, ctrlKey: true, code }))).toBe(!swallowed);
    expect(t.named('TerminalInput')).toEqual(swallowed ? [['h1-term-9', TMUX_DETACH]] : []);
  });

  it('a resize fits the widget and reports the new size', async () => {
    const t = setup();
    const { widget, session } = t.make();
    await session.start();
    widget.cols = 120;
    widget.rows = 40;
    session.resized();
    expect(widget.fit).toHaveBeenCalled();
    expect(t.named('TerminalResize')).toEqual([['h1-term-1', 120, 40]]);
  });

  it('the first size report after the start is sent only when the size changed while the session opened', async () => {
    const t = setup();
    const { widget, session } = t.make();
    await session.start();
    session.resized(true);
    expect(t.named('TerminalResize')).toEqual([]);
    widget.cols = 127;
    widget.rows = 34;
    session.resized(true);
    expect(t.named('TerminalResize')).toEqual([['h1-term-1', 127, 34]]);
  });

  it('follows the theme and reloads snippets on "snippets:changed"', async () => {
    let list = [{ id: 's', trigger: 'up', command: 'uptime' }];
    const t = setup({ snippets: async () => list });
    const { widget, session } = t.make();
    await session.start();
    t.theme.set('light');
    expect(widget.themes).toEqual(['dark', 'light']);
    list = [];
    t.hub.emit('snippets:changed', []);
    await new Promise((r) => setTimeout(r));
    expect(session.input.snippets).toEqual([]);
  });
});

describe('paste keys', () => {
  it.each([
    ['Ctrl+V on the normal screen', { key: 'v', code: 'KeyV', ctrlKey: true }, false, true],
    ['Ctrl+Shift+V on the normal screen', { key: 'V', code: 'KeyV', ctrlKey: true, shiftKey: true }, false, true],
    ['Ctrl+Shift+V in a full-screen program', { key: 'V', code: 'KeyV', ctrlKey: true, shiftKey: true }, true, true],
    ['Ctrl+V in a full-screen program (sent as ^V)', { key: 'v', code: 'KeyV', ctrlKey: true }, true, false],
    ['Ctrl+Alt+V', { key: 'v', code: 'KeyV', ctrlKey: true, altKey: true }, false, false],
    ['plain v', { key: 'v', code: 'KeyV' }, false, false],
    ['Ctrl+C', { key: 'c', code: 'KeyC', ctrlKey: true }, false, false],
  ])('%s: pasted by the browser, not sent by the widget: %s', async (_name, mods, alternate, pastes) => {
    const { make } = setup();
    const { widget, session } = make();
    await session.start();
    widget.alternateScreen = alternate;
    // false: the widget leaves the key alone and the browser's paste follows.
    expect(widget.hook(key(mods.key, { altKey: false, ...mods }))).toBe(!pastes);
  });
});

describe('terminal font size', () => {
  it('a change applies to the open widget at once and the back end hears of the new size', async () => {
    const { make, fontSize, named } = setup();
    const { widget, session } = make();
    await session.start();
    expect(widget.fontSizes).toEqual([]);
    widget.fit.mockImplementation(() => {
      widget.cols = 100;
      widget.rows = 30;
    });
    fontSize.set(11);
    expect(widget.fontSizes).toEqual([11]);
    expect(widget.fit).toHaveBeenCalled();
    expect(named('TerminalResize').at(-1)).toEqual(['h1-term-1', 100, 30]);
  });
});

describe('tmux title', () => {
  it('polls the active window every 5 s and titles the tab; empty windows keep the title', async () => {
    vi.useFakeTimers();
    const t = setup({ tmux: 'main' });
    const { session } = t.make();
    await session.start();
    await vi.advanceTimersByTimeAsync(TITLE_POLL_MS);
    expect(t.tabs.snapshot().tabs[0].title).toBe('web › main:vim');
    session.destroy();
    await vi.advanceTimersByTimeAsync(TITLE_POLL_MS * 2);
    expect(t.named('TmuxGetActiveWindow').length).toBe(1);
  });
});

describe('connection loss', () => {
  it('shows why, keeps the output and sends no input until reconnected', async () => {
    const t = setup();
    const { widget, session } = t.make();
    await session.start();
    t.hub.emit('terminal:data:h1-term-1', ['before\r\n']);
    t.hub.emit('host:disconnected:h1', ['ssh connection lost: Socket error']);
    expect(widget.written).toEqual(['before\r\n', lostLine('ssh connection lost: Socket error')]);
    expect(lostLine('x')).toContain('Connection lost: x — press Enter to reconnect');
    expect(t.registry.get(t.tabId)).toBeUndefined();
    expect(session.ready).toBe(false);
    widget.input('typed');
    expect(widget.hook(key('a'))).toBe(false);
    t.hub.emit('terminal:data:h1-term-1', ['late']);
    await settle();
    expect(t.named('TerminalInput')).toEqual([]);
    expect(widget.written.at(-1)).toBe(lostLine('ssh connection lost: Socket error'));
    // Another host's loss is not ours.
    t.hub.emit('host:disconnected:h2', ['other']);
    expect(widget.written.filter((w) => typeof w === 'string' && w.includes('Connection lost')).length).toBe(1);
  });

  it('Enter reconnects, and a new shell opens in the same view', async () => {
    const t = setup({ open: vi.fn().mockResolvedValueOnce('h1-term-1').mockResolvedValueOnce('h1-term-2') });
    const { widget, session } = t.make();
    await session.start();
    t.connected.set(new Set());
    t.hub.emit('host:disconnected:h1', ['gone']);
    expect(widget.hook(key('Enter'))).toBe(false);
    await settle();
    expect(t.named('Reconnect')).toEqual([['h1']]);
    t.connected.set(new Set(['h1']));
    await settle();
    expect(t.named('OpenTerminal').length).toBe(2);
    expect(t.registry.get(t.tabId)).toBe('h1-term-2');
    t.hub.emit('terminal:data:h1-term-2', ['back\r\n']);
    t.hub.emit('terminal:data:h1-term-1', ['stale']);
    expect(widget.written.at(-1)).toBe('back\r\n');
    widget.input('ls\r');
    await settle();
    expect(t.named('TerminalInput')).toEqual([['h1-term-2', 'ls\r']]);
  });

  it('a failed reconnect says so and Enter tries again', async () => {
    const reconnect = vi.fn().mockRejectedValueOnce(new Error('ssh dial failed: refused')).mockResolvedValueOnce(undefined);
    const t = setup({ reconnect });
    const { widget, session } = t.make();
    await session.start();
    t.hub.emit('host:disconnected:h1', ['gone']);
    widget.hook(key('Enter'));
    await settle();
    expect(widget.written.at(-1)).toContain('Error: ssh dial failed: refused');
    widget.hook(key('Enter'));
    await settle();
    expect(reconnect).toHaveBeenCalledTimes(2);
  });

  it('shows each automatic attempt while lost, and nothing once back', async () => {
    const t = setup();
    const { widget, session } = t.make();
    await session.start();
    t.notes.set({ h1: 'not while connected' });
    t.hub.emit('host:disconnected:h1', ['gone']);
    t.notes.set({ h1: 'Reconnecting automatically in 1 s (attempt 1)…' });
    t.notes.set({ h1: 'Reconnecting automatically in 1 s (attempt 1)…', h2: 'other host' });
    t.notes.set({ h1: 'Reconnecting automatically in 2 s (attempt 2)…' });
    const lines = widget.written.filter((w) => typeof w === 'string' && w.startsWith('Reconnecting'));
    expect(lines).toEqual(['Reconnecting automatically in 1 s (attempt 1)…\r\n', 'Reconnecting automatically in 2 s (attempt 2)…\r\n']);
    expect(widget.written.some((w) => typeof w === 'string' && w.includes('not while connected'))).toBe(false);
  });

  it('a tmux tab attaches to its session again', async () => {
    const t = setup({ tmux: 'work' });
    const { session } = t.make();
    await session.start();
    t.connected.set(new Set());
    t.hub.emit('host:disconnected:h1', ['gone']);
    t.connected.set(new Set(['h1']));
    await settle();
    expect(t.named('TmuxAttachSession')).toEqual([
      ['h1', 'work', 80, 24],
      ['h1', 'work', 80, 24],
    ]);
    session.destroy();
  });
});
