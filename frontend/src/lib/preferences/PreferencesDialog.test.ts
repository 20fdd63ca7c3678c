import { fireEvent, render, screen } from '@testing-library/svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';

const stored: Record<string, string> = {};
const backend = vi.hoisted(() => ({
  getAllSettings: vi.fn(),
  setSetting: vi.fn(),
}));
vi.mock('../bridge/settings', () => backend);

import PreferencesDialog from './PreferencesDialog.svelte';
import { sftpConnectionsChoice } from './preferences';

beforeEach(() => {
  for (const k of Object.keys(stored)) delete stored[k];
  backend.getAllSettings.mockReset().mockImplementation(async () => ({ ...stored }));
  backend.setSetting.mockReset().mockImplementation(async (key: string, value: string) => {
    stored[key] = value;
  });
});

describe('sftpConnectionsChoice', () => {
  it.each([
    [undefined, '1'],
    ['', '1'],
    ['1', '1'],
    ['2', '2'],
    ['3', '3'],
    ['7', '3'],
    ['0', '1'],
    ['-2', '1'],
    ['2x', '1'],
    ['02', '2'],
  ])('stored %s reads as %s', (value, choice) => {
    expect(sftpConnectionsChoice(value === undefined ? {} : { sftp_connections: value })).toBe(choice);
  });
});

describe('Connections per large transfer', () => {
  it.each([
    [undefined, '1'],
    ['2', '2'],
    ['3', '3'],
    ['9', '3'],
    ['many', '1'],
  ])('stored %s shows %s among 1, 2 and 3, with its hint', async (value, shown) => {
    if (value !== undefined) stored.sftp_connections = value;
    render(PreferencesDialog, { onclose: vi.fn() });
    const select = (await screen.findByTestId('pref-sftp-connections')) as HTMLSelectElement;
    expect(select.value).toBe(shown);
    expect([...select.options].map((o) => o.value)).toEqual(['1', '2', '3']);
    expect(screen.getByText('Connections per large transfer')).toBeTruthy();
    expect(screen.getByText('More connections can be faster on fast networks; each one logs in again.')).toBeTruthy();
  });

  it('saves the chosen count through the settings store and shows it', async () => {
    render(PreferencesDialog, { onclose: vi.fn() });
    const select = (await screen.findByTestId('pref-sftp-connections')) as HTMLSelectElement;
    await fireEvent.change(select, { target: { value: '3' } });
    await vi.waitFor(() => expect(backend.setSetting).toHaveBeenCalledWith('sftp_connections', '3'));
    expect(backend.setSetting).toHaveBeenCalledTimes(1);
    await vi.waitFor(() => expect(select.value).toBe('3'));
    await fireEvent.change(select, { target: { value: '1' } });
    await vi.waitFor(() => expect(backend.setSetting).toHaveBeenLastCalledWith('sftp_connections', '1'));
  });
});
