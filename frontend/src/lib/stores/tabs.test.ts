// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { CLOSED_LIMIT, createTabStore, type Panel, type TabStore } from './tabs';

/** A store with tabs opened in the given panels (split on when any is right); returns their ids. */
function withTabs(panels: Panel[]): { store: TabStore; ids: string[] } {
  const store = createTabStore();
  if (panels.includes('right')) store.toggleSplit();
  const ids = panels.map((p, i) => {
    store.focusPanel(p);
    return store.open({ type: 'terminal', title: `t${i}`, hostId: `h${i % 2}` });
  });
  return { store, ids };
}

const view = (store: TabStore) => {
  const s = store.snapshot();
  return {
    tabs: s.tabs.map((t) => t.id),
    active: s.activeTabId,
    left: s.leftActiveTabId,
    right: s.rightActiveTabId,
    focused: s.focusedPanel,
    closed: s.closed.map((t) => t.id),
  };
};

describe('open', () => {
  it('issues ids from a page-wide counter and activates the new tab in its panel', () => {
    const store = createTabStore();
    const a = store.open({ type: 'home', title: 'Home' });
    const b = store.open({ type: 'terminal', title: 'x', hostId: 'h' });
    expect([a, b]).toEqual(['tab-1', 'tab-2']);
    const s = store.snapshot();
    expect(s.tabs[1]).toEqual({ id: 'tab-2', type: 'terminal', title: 'x', hostId: 'h', dirty: false, panel: 'left' });
    expect(view(store)).toMatchObject({ active: 'tab-2', left: 'tab-2', right: null, focused: 'left' });
  });

  it('opens in the focused panel only while split, and leaves the focus alone', () => {
    const store = createTabStore();
    store.focusPanel('right');
    expect(store.snapshot().tabs.length).toBe(0);
    const unsplit = store.open({ type: 'terminal' });
    store.toggleSplit();
    store.focusPanel('right');
    const split = store.open({ type: 'terminal' });
    const s = store.snapshot();
    expect(s.tabs.map((t) => t.panel)).toEqual(['left', 'right']);
    expect(s.focusedPanel).toBe('right');
    expect([s.leftActiveTabId, s.rightActiveTabId]).toEqual([unsplit, split]);
  });

  it('lays the given fields over the defaults', () => {
    const store = createTabStore();
    store.open({ type: 'editor', title: 'a.txt', dirty: true, panel: 'right', remotePath: '/a.txt' });
    expect(store.snapshot().tabs[0]).toMatchObject({ dirty: true, panel: 'right', remotePath: '/a.txt' });
  });
});

describe('close', () => {
  it.each([
    // [panels, index to close, active before (index), expected active after (index or null)]
    { name: 'middle of three activates the one that took its place', close: 1, expectActive: 2 },
    { name: 'last of three activates the new last', close: 2, expectActive: 1 },
    { name: 'first of three activates the next', close: 0, expectActive: 1 },
  ])('$name', ({ close, expectActive }) => {
    const { store, ids } = withTabs(['left', 'left', 'left']);
    store.activate(ids[close]);
    store.close(ids[close]);
    expect(view(store)).toMatchObject({ active: ids[expectActive], left: ids[expectActive] });
    expect(view(store).closed).toEqual([ids[close]]);
  });

  it('closing the only tab of a panel leaves it without an active tab and moves the focus tab to the other panel', () => {
    const { store, ids } = withTabs(['left', 'right', 'left']);
    store.activate(ids[1]);
    store.close(ids[1]);
    // No right-panel tab remains: overall active falls to the list position.
    expect(view(store)).toMatchObject({ right: null, active: ids[2], left: ids[2] });
  });

  it('keeps the overall active tab when an inactive one closes', () => {
    const { store, ids } = withTabs(['left', 'left']);
    store.activate(ids[0]);
    store.close(ids[1]);
    expect(view(store)).toMatchObject({ active: ids[0], left: ids[0], tabs: [ids[0]] });
  });

  it('closing the last tab leaves nothing active', () => {
    const { store, ids } = withTabs(['left']);
    store.close(ids[0]);
    expect(view(store)).toMatchObject({ tabs: [], active: null, left: null });
  });

  it('ignores an unknown id', () => {
    const { store } = withTabs(['left']);
    const before = store.snapshot();
    store.close('tab-99');
    expect(store.snapshot()).toBe(before);
  });

  it('keeps only the 20 most recent closed tabs, and reopens them newest first, then returns false', () => {
    const store = createTabStore();
    const ids = Array.from({ length: 21 }, (_, i) => store.open({ type: 'terminal', title: `t${i}` }));
    ids.forEach((id) => store.close(id));
    expect(store.snapshot().closed.length).toBe(CLOSED_LIMIT);
    const titles: string[] = [];
    while (store.reopenLast()) titles.push(store.snapshot().tabs.at(-1)!.title);
    expect(titles).toEqual(Array.from({ length: 20 }, (_, i) => `t${20 - i}`));
    expect(store.reopenLast()).toBe(false);
  });
});

describe('closing several', () => {
  it('closeOthers on a left tab also closes every right tab, pushing them in reverse list order', () => {
    const { store, ids } = withTabs(['left', 'right', 'left', 'right']);
    store.closeOthers(ids[0]);
    expect(view(store)).toMatchObject({ tabs: [ids[0]], active: ids[0], left: ids[0], right: null });
    expect(view(store).closed).toEqual([ids[3], ids[2], ids[1]]);
  });

  it('closeAllForHost closes the host tabs; the active one falls to the last remaining tab', () => {
    const { store, ids } = withTabs(['left', 'left', 'left', 'left']); // hosts h0 h1 h0 h1
    store.activate(ids[1]);
    store.closeAllForHost('h1');
    expect(view(store)).toMatchObject({ tabs: [ids[0], ids[2]], active: ids[2], left: ids[2] });
  });

  it('closeAll empties both panels', () => {
    const { store, ids } = withTabs(['left', 'right']);
    store.closeAll();
    expect(view(store)).toMatchObject({ tabs: [], active: null, left: null, right: null, closed: [ids[1], ids[0]] });
  });

  it.each([
    { op: 'closeToLeft' as const, target: 2, remaining: [1, 2, 3], closed: [0] },
    { op: 'closeToRight' as const, target: 0, remaining: [0, 1], closed: [3, 2] },
    { op: 'closeToLeft' as const, target: 0, remaining: [0, 1, 2, 3], closed: [] },
    { op: 'closeToRight' as const, target: 3, remaining: [0, 1, 2, 3], closed: [] },
  ])('$op on tab $target touches only its own panel', ({ op, target, remaining, closed }) => {
    // panels: 0 L, 1 R, 2 L, 3 L
    const { store, ids } = withTabs(['left', 'right', 'left', 'left']);
    store[op](ids[target]);
    expect(view(store).tabs).toEqual(remaining.map((i) => ids[i]));
    expect(view(store).closed).toEqual(closed.map((i) => ids[i]));
  });

  it('closeToRight with an unknown id does nothing', () => {
    const { store } = withTabs(['left', 'left']);
    const before = store.snapshot();
    store.closeToRight('nope');
    expect(store.snapshot()).toBe(before);
  });

  it('a removed panel-active tab falls to the last remaining tab of that panel', () => {
    const { store, ids } = withTabs(['left', 'right', 'right', 'left']);
    store.activate(ids[2]);
    store.closeToRight(ids[1]);
    expect(view(store)).toMatchObject({ right: ids[1], active: ids[3] });
  });
});

describe('activate, updateTab', () => {
  it('activate moves the focus to the tab panel; unknown ids count as left', () => {
    const { store, ids } = withTabs(['left', 'right']);
    store.activate(ids[0]);
    expect(view(store)).toMatchObject({ active: ids[0], focused: 'left', left: ids[0], right: ids[1] });
    store.activate(ids[1]);
    expect(view(store)).toMatchObject({ active: ids[1], focused: 'right', right: ids[1] });
    store.activate('ghost');
    expect(view(store)).toMatchObject({ active: 'ghost', focused: 'left', left: 'ghost' });
  });

  it('updateTab lays fields over one record', () => {
    const { store, ids } = withTabs(['left', 'left']);
    store.updateTab(ids[1], { title: 'renamed', dirty: true });
    expect(store.snapshot().tabs.map((t) => [t.title, t.dirty])).toEqual([
      ['t0', false],
      ['renamed', true],
    ]);
  });
});

describe('reopenLast', () => {
  it('gives the record a new id and activates it', () => {
    const { store, ids } = withTabs(['left', 'left']);
    store.close(ids[0]);
    expect(store.reopenLast()).toBe(true);
    const s = store.snapshot();
    expect(s.tabs.map((t) => t.title)).toEqual(['t1', 't0']);
    expect(s.tabs[1].id).toBe('tab-3');
    expect([s.activeTabId, s.leftActiveTabId]).toEqual(['tab-3', 'tab-3']);
    expect(s.closed).toEqual([]);
  });

  it('brings a tab closed with unsaved changes back without the mark (its view loads afresh)', () => {
    const { store, ids } = withTabs(['left']);
    store.updateTab(ids[0], { dirty: true });
    store.close(ids[0]);
    store.reopenLast();
    expect(store.snapshot().tabs.map((t) => t.dirty)).toEqual([false]);
  });

  it.each([
    { name: 'keeps its panel while split', splitOffBefore: false, panel: 'right' },
    { name: 'lands left once the split is off', splitOffBefore: true, panel: 'left' },
  ])('a tab closed in the right panel $name', ({ splitOffBefore, panel }) => {
    const { store, ids } = withTabs(['left', 'right']);
    store.close(ids[1]);
    if (splitOffBefore) store.toggleSplit();
    store.reopenLast();
    expect(store.snapshot().tabs.at(-1)!.panel).toBe(panel);
  });
});

describe('reorder', () => {
  it('moves within a panel and leaves the other panel in place', () => {
    // L0 R1 L2 R3 L4
    const { store, ids } = withTabs(['left', 'right', 'left', 'right', 'left']);
    store.reorder(0, 2, 'left');
    expect(view(store).tabs).toEqual([ids[2], ids[1], ids[4], ids[3], ids[0]]);
    store.reorder(1, 0, 'right');
    expect(view(store).tabs).toEqual([ids[2], ids[3], ids[4], ids[1], ids[0]]);
  });

  it('defaults to the left panel', () => {
    const { store, ids } = withTabs(['left', 'left', 'left']);
    store.reorder(2, 0);
    expect(view(store).tabs).toEqual([ids[2], ids[0], ids[1]]);
  });
});

describe('moveToPanel and toggleSplit', () => {
  it.each([
    { name: 'the active first tab hands over to the next', move: 0, successor: 1 },
    { name: 'a later active tab hands over to the one before it', move: 2, successor: 1 },
  ])('$name', ({ move, successor }) => {
    const { store, ids } = withTabs(['left', 'left', 'left']);
    store.toggleSplit();
    store.activate(ids[move]);
    store.moveToPanel(ids[move], 'right');
    expect(view(store)).toMatchObject({ left: ids[successor], right: ids[move], active: ids[move], focused: 'right' });
    expect(store.snapshot().tabs.find((t) => t.id === ids[move])!.panel).toBe('right');
  });

  it('moving the only tab leaves the source panel without an active tab; unknown ids do nothing', () => {
    const { store, ids } = withTabs(['left']);
    store.toggleSplit();
    store.moveToPanel(ids[0], 'right');
    expect(view(store)).toMatchObject({ left: null, right: ids[0] });
    const before = store.snapshot();
    store.moveToPanel('nope', 'left');
    expect(store.snapshot()).toBe(before);
  });

  it('closing the split moves right tabs left in list order and keeps the left active tab', () => {
    const { store, ids } = withTabs(['left', 'right', 'left', 'right']);
    store.activate(ids[0]);
    store.focusPanel('right');
    store.toggleSplit();
    const s = store.snapshot();
    expect(s.splitEnabled).toBe(false);
    expect(s.tabs.map((t) => [t.id, t.panel])).toEqual(ids.map((id) => [id, 'left']));
    expect(view(store)).toMatchObject({ left: ids[0], right: null, focused: 'left' });
  });
});

describe('derived values', () => {
  it('follow the state', () => {
    const { store, ids } = withTabs(['left', 'right']);
    let active: unknown, right: unknown, hasClosed: unknown;
    const offs = [
      store.activeTab.subscribe((t) => (active = t?.id)),
      store.rightActiveTab.subscribe((t) => (right = t?.id)),
      store.hasClosedTabs.subscribe((v) => (hasClosed = v)),
    ];
    expect([active, right, hasClosed]).toEqual([ids[1], ids[1], false]);
    store.close(ids[1]);
    expect([active, right, hasClosed]).toEqual([ids[0], undefined, true]);
    offs.forEach((off) => off());
  });

  it('openSingle activates an open tab of the type instead of opening another', () => {
    const store = createTabStore();
    store.openSingle('home', 'Home');
    store.open({ type: 'terminal' });
    store.openSingle('home', 'Home');
    expect(store.snapshot().tabs.filter((t) => t.type === 'home').length).toBe(1);
    expect(store.snapshot().activeTabId).toBe('tab-1');
  });
});
