import { fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it } from 'vitest';
import DialogHost from '../shell/DialogHost.svelte';
import { closeAllDialogs } from '../stores/dialogs';
import { askReplaceKey } from './connect';

afterEach(() => closeAllDialogs());

const req = {
  hostname: 'db.example',
  fingerprint: 'SHA256:' + 'n'.repeat(43) + '=',
  keyType: 'ssh-ed25519',
  recorded: ['SHA256:' + 'o'.repeat(43) + '=', 'SHA256:' + 'p'.repeat(43) + '='],
};

async function shown() {
  render(DialogHost);
  const answer = askReplaceKey(req);
  await screen.findByTestId('host-key-changed', undefined, { timeout: 4000 });
  // Wrapped: an async function returning the promise itself would wait for the answer.
  return { answer };
}

describe('the changed host key warning', () => {
  it('names the host, shows both fingerprints, and has Cancel as the default', async () => {
    const { answer } = await shown();
    expect(screen.getByTestId('hkc-title').textContent).toBe('The host key of db.example has changed');
    expect(screen.getByTestId('hkc-new-fingerprint').textContent).toBe(req.fingerprint);
    expect(screen.getAllByTestId('hkc-old-fingerprint').map((e) => e.textContent)).toEqual(req.recorded);
    expect(screen.getByText(/ssh-ed25519/)).toBeTruthy();
    expect(screen.getByText(/man-in-the-middle/)).toBeTruthy();
    expect(document.activeElement).toBe(screen.getByTestId('hkc-cancel'));
    expect(screen.getByTestId('hkc-cancel').textContent?.trim()).toBe('Cancel');
    await fireEvent.click(screen.getByTestId('hkc-cancel'));
    await expect(answer).resolves.toBe(false);
  });

  it('"Replace key…" asks for the host name and replaces only once it is typed exactly', async () => {
    const { answer } = await shown();
    await fireEvent.click(screen.getByText('Replace key…'));
    const input = screen.getByTestId('hkc-confirm-input') as HTMLInputElement;
    const confirm = screen.getByTestId('hkc-confirm') as HTMLButtonElement;
    expect(document.activeElement).toBe(input);
    expect(confirm.disabled).toBe(true);
    await fireEvent.input(input, { target: { value: 'db.exampl' } });
    await fireEvent.submit(input.form!);
    expect(confirm.disabled).toBe(true);
    expect(screen.getByTestId('host-key-changed')).toBeTruthy();
    await fireEvent.input(input, { target: { value: 'db.example' } });
    expect(confirm.disabled).toBe(false);
    await fireEvent.click(confirm);
    await expect(answer).resolves.toBe(true);
  });

  it('Escape dismisses it as a refusal', async () => {
    const { answer } = await shown();
    await fireEvent.keyDown(screen.getByTestId('host-key-changed'), { key: 'Escape' });
    await expect(answer).resolves.toBe(false);
  });
});
