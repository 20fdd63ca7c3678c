import { describe, expect, it, vi } from 'vitest';
import type { Tab } from '../stores/tabs';
import { createLiveTerminals } from './liveTerminals';
import type { TerminalSession, TerminalWidget } from './session';

function setup() {
  const open = new Set(['t1', 't2']);
  const watchers = new Set<() => void>();
  const widgets: (TerminalWidget & { lines: string[]; disposed: boolean; holder: HTMLElement })[] = [];
  const sessions: { destroy: ReturnType<typeof vi.fn>; changed: () => void }[] = [];
  const live = createLiveTerminals({
    async makeWidget(holder) {
      const w = { holder, lines: [] as string[], disposed: false } as unknown as TerminalWidget & {
        lines: string[];
        disposed: boolean;
        holder: HTMLElement;
      };
      w.dispose = () => void (w.disposed = true);
      widgets.push(w);
      return w;
    },
    makeSession(_tab, _widget, changed) {
      const s = { destroy: vi.fn(), changed, start: async () => {} };
      sessions.push(s);
      return s as unknown as TerminalSession;
    },
    tabExists: (id) => open.has(id),
    watchTabs(fn) {
      watchers.add(fn);
      return () => watchers.delete(fn);
    },
  });
  const close = (id: string) => {
    open.delete(id);
    watchers.forEach((fn) => fn());
  };
  const box = () => document.body.appendChild(document.createElement('div'));
  return { live, widgets, sessions, close, box, watchers };
}

const tab = (id: string) => ({ id, type: 'terminal', title: id, hostId: 'h', dirty: false }) as Tab;
const settle = () => new Promise((r) => setTimeout(r, 0));

describe('live terminals', () => {
  it('a view re-created for the tab (split on or off) takes over the same widget, output and all', async () => {
    const { live, widgets, box } = setup();
    const a = box();
    const first = await live.acquire(tab('t1'), a, () => {});
    widgets[0].lines.push('output before the split');
    await live.release('t1', a);
    expect(widgets[0].holder.isConnected).toBe(false);
    expect(widgets[0].disposed).toBe(false);

    const b = box();
    const again = await live.acquire(tab('t1'), b, () => {});
    expect(again.widget).toBe(first.widget);
    expect(widgets).toHaveLength(1);
    expect(b.contains(widgets[0].holder)).toBe(true);
    expect(widgets[0].lines).toEqual(['output before the split']);
  });

  it('the new view mounted before the old one goes keeps it: the late release changes nothing', async () => {
    const { live, widgets, box } = setup();
    const a = box();
    const b = box();
    await live.acquire(tab('t1'), a, () => {});
    await live.acquire(tab('t1'), b, () => {});
    await live.release('t1', a);
    expect(b.contains(widgets[0].holder)).toBe(true);
  });

  it('ends the terminal when its tab is closed, whether a view shows it or not', async () => {
    const { live, widgets, sessions, close, box, watchers } = setup();
    const a = box();
    await live.acquire(tab('t1'), a, () => {});
    const b = box();
    await live.acquire(tab('t2'), b, () => {});
    // t1: its view goes with the tab.
    close('t1');
    await live.release('t1', a);
    expect([widgets[0].disposed, sessions[0].destroy.mock.calls.length]).toEqual([true, 1]);
    // t2: closed while no view shows it.
    await live.release('t2', b);
    close('t2');
    await settle();
    expect([widgets[1].disposed, sessions[1].destroy.mock.calls.length]).toEqual([true, 1]);
    expect(live.size).toBe(0);
    expect(watchers.size).toBe(0);
  });

  it('popup changes reach the view that shows the terminal now, not a gone one', async () => {
    const { live, sessions, box } = setup();
    const a = box();
    const old = vi.fn();
    await live.acquire(tab('t1'), a, old);
    await live.release('t1', a);
    const now = vi.fn();
    await live.acquire(tab('t1'), box(), now);
    sessions[0].changed();
    expect([old.mock.calls.length, now.mock.calls.length]).toEqual([0, 1]);
  });
});
