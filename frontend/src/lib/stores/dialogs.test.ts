import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { get } from 'svelte/store';
import { afterEach, describe, expect, it } from 'vitest';
import DialogHost from '../shell/DialogHost.svelte';
import ConfirmDialog from '../ui/ConfirmDialog.svelte';
import PromptDialog from '../ui/PromptDialog.svelte';
import { closeAllDialogs, closeDialogsOf, confirmDialog, openDialog, openDialogs, promptDialog } from './dialogs';

afterEach(() => closeAllDialogs());

async function settle() {
  for (let i = 0; i < 5; i++) {
    await Promise.resolve();
    await tick();
  }
}

describe('dialog service', () => {
  it('confirm resolves true on OK and false on Cancel; one dialog on screen at a time', async () => {
    render(DialogHost);
    const first = confirmDialog({ title: 'Delete host?', message: 'web-1 goes', danger: true });
    const second = confirmDialog({ title: 'Second?', testId: 'second' });
    expect(await screen.findByText('Delete host?')).toBeTruthy();
    expect(screen.queryByText('Second?')).toBeNull();
    await fireEvent.click(screen.getByTestId('confirm-ok'));
    await expect(first).resolves.toBe(true);
    await fireEvent.click(await screen.findByTestId('second-cancel'));
    await expect(second).resolves.toBe(false);
    expect(get(openDialogs)).toEqual([]);
  });

  it('prompt resolves with the text typed, null when cancelled, and holds back an invalid value', async () => {
    render(DialogHost);
    const named = promptDialog({ title: 'New folder', initial: 'a', validate: (v) => (v.includes('/') ? 'no slashes' : null) });
    const input = (await screen.findByTestId('prompt-input')) as HTMLInputElement;
    await fireEvent.input(input, { target: { value: 'x/y' } });
    expect(screen.getByTestId('prompt-error').textContent).toBe('no slashes');
    expect((screen.getByTestId('prompt-ok') as HTMLButtonElement).disabled).toBe(true);
    await fireEvent.input(input, { target: { value: 'logs' } });
    await fireEvent.click(screen.getByTestId('prompt-ok'));
    await expect(named).resolves.toBe('logs');

    const cancelled = promptDialog({ title: 'Rename' });
    await fireEvent.click(await screen.findByTestId('prompt-cancel'));
    await expect(cancelled).resolves.toBeNull();
  });

  it('a custom component gets its props and closes with its result; closeAll dismisses the rest', async () => {
    render(DialogHost);
    const a = openDialog(ConfirmDialog, { title: 'Custom', testId: 'custom' });
    const b = openDialog(ConfirmDialog, { title: 'Waiting' });
    await settle();
    await fireEvent.click(screen.getByTestId('custom-ok'));
    await expect(a).resolves.toBe(true);
    closeAllDialogs();
    await expect(b).resolves.toBeUndefined();
  });

  it('closeDialogsOf dismisses the dialogs of one component and leaves the others', async () => {
    const confirm = openDialog(ConfirmDialog, { title: 'Stays' });
    const prompt = openDialog(PromptDialog, { title: 'Goes' });
    closeDialogsOf(PromptDialog);
    await expect(prompt).resolves.toBeUndefined();
    expect(get(openDialogs).map((d) => d.props.title)).toEqual(['Stays']);
    closeAllDialogs();
    await expect(confirm).resolves.toBeUndefined();
  });
});
