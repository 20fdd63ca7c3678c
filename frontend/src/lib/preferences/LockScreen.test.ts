import { fireEvent, render, screen } from '@testing-library/svelte';
import { describe, expect, it, vi } from 'vitest';
import LockScreen from './LockScreen.svelte';

describe('LockScreen', () => {
  it('without a password: holds the focus, stops keys meant for the page, and any key unlocks', async () => {
    const outside = document.createElement('textarea');
    document.body.append(outside);
    const pageKeys = vi.fn();
    outside.addEventListener('keydown', pageKeys);
    const onunlock = vi.fn();
    render(LockScreen, { passwordSet: false, onunlock });
    const cover = screen.getByTestId('lock-screen');
    expect(cover.getAttribute('aria-label')).toBe('Unlock session');
    expect(document.activeElement).toBe(cover);
    await fireEvent.keyDown(outside, { key: 'a' });
    expect(pageKeys).not.toHaveBeenCalled();
    expect(onunlock).not.toHaveBeenCalled();
    await fireEvent.keyDown(cover, { key: 'a' });
    expect(onunlock).toHaveBeenCalledTimes(1);
    outside.remove();
  });

  it('with a password: shows the field and its placeholder, focused', () => {
    render(LockScreen, { passwordSet: true, onunlock: vi.fn() });
    const field = screen.getByTestId('lock-password') as HTMLInputElement;
    expect(field.placeholder).toBe('Enter password to unlock');
    expect(field.type).toBe('password');
    expect(document.activeElement).toBe(field);
    expect(screen.getByText('Session Locked')).toBeTruthy();
  });
});
