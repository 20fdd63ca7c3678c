import { fireEvent, render, screen, waitFor } from '@testing-library/svelte';
import { describe, expect, it } from 'vitest';
import ContextMenu from './ContextMenu.svelte';
import type { MenuItem } from './contextMenu';

const item = (label: string): MenuItem => ({ label, action: () => {} });
const focused = () => (document.activeElement as HTMLElement | null)?.textContent?.trim();

describe('ContextMenu focus', () => {
  it('takes the keyboard on its first item; an entry arriving later leaves the keyboard where it is', async () => {
    const props = { x: 10, y: 10, items: [item('Open'), item('Edit')], onClose: () => {} };
    const { rerender } = render(ContextMenu, props);
    await waitFor(() => expect(focused()).toBe('Open'));
    await fireEvent.keyDown(screen.getByRole('menu'), { key: 'ArrowDown' });
    expect(focused()).toBe('Edit');

    await rerender({ ...props, items: [...props.items, item('Attach tmux')] });
    await waitFor(() => expect(screen.getAllByRole('menuitem')).toHaveLength(3));
    await new Promise((r) => setTimeout(r));
    expect(focused()).toBe('Edit');
    expect(screen.getByRole('menu').style.visibility).toBe('visible');

    // Opened again elsewhere: the first item again.
    await rerender({ ...props, x: 200, items: [item('Delete'), item('Lock')] });
    await waitFor(() => expect(focused()).toBe('Delete'));
  });
});
