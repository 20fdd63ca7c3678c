import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const tmuxSplitWindow = vi.fn(() => Promise.resolve());
vi.mock('../bridge/tmux', async (original) => ({ ...(await original<typeof import('../bridge/tmux')>()), tmuxSplitWindow }));

const { tabStore } = await import('../stores/tabs');
const PanelView = (await import('./PanelView.svelte')).default;
const TabBar = (await import('./TabBar.svelte')).default;

const tabEl = (id: string) => document.querySelector(`[data-testid="tab"][data-tab-id="${id}"]`) as HTMLElement;
const highlighted = () => document.querySelector('[data-testid="tab"][data-active="1"]')?.getAttribute('data-tab-id');
const visible = () => document.querySelector('[data-testid="tab-body"][data-visible="1"]')?.getAttribute('data-tab-id');

/** Tab A on the left, tab B opened in the right panel and active, then the split closed again. */
function closeSplitFromRight(b: { hostId?: string; tmuxSession?: string } = {}) {
  const a = tabStore.open({ type: 'x', title: 'A' });
  tabStore.toggleSplit();
  tabStore.focusPanel('right');
  const bId = tabStore.open({ type: 'terminal', title: 'B', ...b });
  tabStore.toggleSplit();
  return { a, b: bId };
}

beforeEach(() => {
  tabStore.closeAll();
  if (tabStore.snapshot().splitEnabled) tabStore.toggleSplit();
  tabStore.focusPanel('left');
  tmuxSplitWindow.mockClear();
});

describe('TabBar after "Close split"', () => {
  it('highlights the tab whose view is on screen', async () => {
    const { b } = closeSplitFromRight();
    render(PanelView, { panel: 'left', shared: true });
    await tick();
    expect(visible()).toBe(b);
    expect(highlighted()).toBe(b);
  });

  it('"Split right" splits the tmux session of the tab on screen', async () => {
    const { b } = closeSplitFromRight({ hostId: 'h1', tmuxSession: 'work' });
    render(TabBar, { panel: 'left' });
    await fireEvent.click(screen.getByTestId('split-button'));
    expect(tmuxSplitWindow).toHaveBeenCalledWith('h1', 'work');
    const work = tabStore.snapshot().tabs.filter((t) => t.hostId === 'h1' && t.tmuxSession === 'work');
    expect(work.map((t) => t.id)).toEqual([b, expect.not.stringMatching(b)]);
    expect(tabStore.snapshot().splitEnabled).toBe(true);
  });
});

describe('TabBar drop target', () => {
  // A drag's data can only be read on drop: while it moves, only its types show.
  const drag = { types: ['text/tab-id', 'text/tab-panel'], getData: () => '' };
  // A pointer event, as it carries where the pointer went (relatedTarget).
  const leave = (from: HTMLElement, to: Element) => {
    const e = new MouseEvent('dragleave', { bubbles: true, relatedTarget: to });
    Object.defineProperty(e, 'dataTransfer', { value: drag });
    from.dispatchEvent(e);
    return tick();
  };

  it('outlines the tab under a dragged tab while the pointer is anywhere over it, and not the dragged tab', async () => {
    const a = tabStore.open({ type: 'x', title: 'A' });
    const b = tabStore.open({ type: 'x', title: 'B' });
    render(TabBar, { panel: 'left' });
    await tick();
    const tabA = tabEl(a);
    const tabB = tabEl(b);
    const titleB = tabB.querySelector('[data-testid="tab-title"]') as HTMLElement;

    await fireEvent.dragStart(tabA, { dataTransfer: { ...drag, setData: () => {}, effectAllowed: '' } });
    await fireEvent.dragEnter(tabA, { dataTransfer: drag });
    expect(tabA.classList.contains('target')).toBe(false);

    await fireEvent.dragEnter(tabB, { dataTransfer: drag });
    expect(tabB.classList.contains('target')).toBe(true);
    // From the tab's edge onto its title, in the browser's order: enter the title, leave the tab.
    await fireEvent.dragEnter(titleB, { dataTransfer: drag });
    await leave(tabB, titleB);
    expect(tabB.classList.contains('target')).toBe(true);

    await leave(tabB, document.body);
    expect(tabB.classList.contains('target')).toBe(false);
    await fireEvent.dragEnd(tabA);
  });
});

describe('TabBar with more tabs than fit', () => {
  it('scrolls a newly opened or activated tab into view', async () => {
    // (The test DOM has no scrolling of its own.)
    const seen: (string | null)[] = [];
    HTMLElement.prototype.scrollIntoView = function (this: HTMLElement) {
      seen.push(this.getAttribute('data-tab-id'));
    };
    try {
      const first = tabStore.open({ type: 'x', title: 'first' });
      render(TabBar, { panel: 'left' });
      const last = tabStore.open({ type: 'x', title: 'last' });
      await tick();
      await tick();
      expect(seen.at(-1)).toBe(last);
      tabStore.activate(first);
      await tick();
      await tick();
      expect(seen.at(-1)).toBe(first);
    } finally {
      delete (HTMLElement.prototype as Partial<HTMLElement>).scrollIntoView;
    }
  });
});

describe('TabBar scrolling without moving tabs under the pointer', () => {
  let seen: (string | null)[] = [];
  beforeEach(() => {
    seen = [];
    HTMLElement.prototype.scrollIntoView = function (this: HTMLElement) {
      seen.push(this.getAttribute('data-tab-id'));
    };
  });
  afterEach(() => {
    delete (HTMLElement.prototype as Partial<HTMLElement>).scrollIntoView;
  });
  // The strip is measured with the next frame.
  const settle = async () => {
    for (let i = 0; i < 2; i++) {
      await tick();
      await new Promise<void>((r) => requestAnimationFrame(() => r()));
      await tick();
    }
  };
  /** The test DOM has no layout: the strip is given a content width and a visible width. */
  function geometry(scrollWidth: number, clientWidth: number) {
    const strip = document.querySelector('.strip') as HTMLElement;
    Object.defineProperty(strip, 'scrollWidth', { configurable: true, get: () => scrollWidth });
    Object.defineProperty(strip, 'clientWidth', { configurable: true, get: () => clientWidth });
  }

  it('once the tabs overflow, both scroll buttons stand and the new tab is scrolled into view again after they appear', async () => {
    tabStore.open({ type: 'x', title: 'first' });
    render(TabBar, { panel: 'left' });
    await settle();
    expect(screen.queryByTestId('tabs-scroll-right')).toBeNull();
    geometry(900, 500);
    const last = tabStore.open({ type: 'x', title: 'last' });
    await settle();
    // The test DOM does not scroll, so the strip stays at its start: "‹" stands, disabled, and "›" can scroll.
    expect((screen.getByTestId('tabs-scroll-left') as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByTestId('tabs-scroll-right') as HTMLButtonElement).disabled).toBe(false);
    expect(seen.filter((id) => id === last).length).toBeGreaterThanOrEqual(2);
  });

  it('a click on a partly shown tab activates it without scrolling the strip; a second click does not close it', async () => {
    const a = tabStore.open({ type: 'x', title: 'A' });
    tabStore.open({ type: 'x', title: 'B' });
    render(TabBar, { panel: 'left' });
    await settle();
    seen = [];
    await fireEvent.click(tabEl(a));
    await settle();
    expect(tabStore.snapshot().activeTabId).toBe(a);
    expect(seen).not.toContain(a);
    await fireEvent.click(tabEl(a));
    await settle();
    expect(tabStore.snapshot().tabs.map((t) => t.id)).toContain(a);
    // Activated another way (menu, keyboard, a new tab), a tab is still scrolled into view.
    const b = tabStore.snapshot().tabs[1].id;
    tabStore.activate(b);
    await settle();
    expect(seen).toContain(b);
  });
});
