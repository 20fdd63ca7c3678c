import { describe, expect, it, vi } from 'vitest';
import type { Tab } from '../stores/tabs';
import { discardQuestion, tabsClosedBy } from './closeGuard';

const tab = (id: string, dirty = false, panel: 'left' | 'right' = 'left', title = id): Tab => ({ id, type: 'editor', title, hostId: 'h', dirty, panel });

describe('closing tabs with unsaved changes', () => {
  it('asks about the dirty ones only', () => {
    expect(discardQuestion([tab('a'), tab('b')])).toBeNull();
    expect(discardQuestion([tab('a', true, 'left', 'nginx.conf'), tab('b')])).toBe('Discard unsaved changes to nginx.conf?');
    expect(discardQuestion([tab('a', true, 'left', 'a.txt'), tab('b', true, 'left', 'b.txt')])).toBe('Discard unsaved changes to a.txt, b.txt?');
  });

  it('knows which tabs each close command removes', () => {
    const all = [tab('1'), tab('2', false, 'right'), tab('3'), tab('4'), tab('5', false, 'right')];
    const ids = (kind: Parameters<typeof tabsClosedBy>[1], id: string) => tabsClosedBy(all, kind, id).map((t) => t.id);
    expect(ids('one', '3')).toEqual(['3']);
    expect(ids('others', '3')).toEqual(['1', '2', '4', '5']);
    expect(ids('left', '4')).toEqual(['1', '3']);
    expect(ids('right', '2')).toEqual(['5']);
    expect(ids('all', '1')).toEqual(['1', '2', '3', '4', '5']);
    expect(ids('one', 'nope')).toEqual([]);
  });
});

describe('quitting the desktop window', () => {
  it('lets it close at once without unsaved changes, and asks once with them', async () => {
    const { canQuit } = await import('./closeGuard');
    const { tabStore } = await import('../stores/tabs');
    const { openDialogs } = await import('../stores/dialogs');
    const { get } = await import('svelte/store');
    tabStore.closeAll();
    expect(await canQuit()).toBe(true);

    const a = tabStore.open({ type: 'editor', title: 'nginx.conf', hostId: 'h' });
    tabStore.open({ type: 'editor', title: 'clean.txt', hostId: 'h' });
    tabStore.updateTab(a, { dirty: true });
    for (const answer of [false, true]) {
      const asked = canQuit();
      await vi.waitFor(() => expect(get(openDialogs).length).toBe(1));
      const [d] = get(openDialogs);
      expect(d.props.title).toBe('Quit and discard unsaved changes to nginx.conf?');
      d.close(answer);
      expect(await asked).toBe(answer);
    }
    tabStore.closeAll();
  });
});
