import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import App from './App.svelte';
import { Bridge, type TransportHooks } from './lib/bridge';
import { MemoryTransport } from './lib/bridge/testing';

const localHost = {
  id: 'h-local',
  name: 'This computer',
  host: 'localhost',
  port: 22,
  username: 'me',
  auth_type: 'local',
  favorite: false,
  sort_order: 0,
  locked: false,
  tmux_auto_attach: false,
};

function makeBridge(handlers: Record<string, (...args: any[]) => unknown>) {
  const transport = new MemoryTransport({
    ListHosts: () => [localHost],
    GetAllSettings: () => ({ theme: 'dark', font_size: '14' }),
    DialogResponse: () => null,
    ...handlers,
  });
  let hooks!: TransportHooks;
  const bridge = new Bridge((h) => {
    hooks = h;
    h.setState('open');
    return transport;
  });
  return { bridge, transport, hooks };
}

const ready = () => waitFor(() => expect(document.body.dataset.ready).toBe('1'));

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  delete document.body.dataset.ready;
  delete document.body.dataset.loadError;
});

describe('App data', () => {
  it('lists hosts and settings, then marks the page ready', async () => {
    const { bridge } = makeBridge({});
    render(App, { props: { bridge } });
    expect(document.body.dataset.ready).toBeUndefined();
    await ready();

    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('KelvorSSH');
    const rows = within(screen.getByTestId('host-list')).getAllByTestId('host-row');
    expect(rows).toHaveLength(1);
    expect(rows[0].dataset).toMatchObject({ hostId: 'h-local', host: 'localhost', authType: 'local' });
    expect(within(rows[0]).getByText('This computer')).toBeTruthy();
    expect(within(rows[0]).getByTestId('host-address').textContent).toBe('me@localhost:22');
    expect(within(rows[0]).getByTestId('host-auth').textContent).toBe('local');

    const settingRows = within(screen.getByTestId('settings-table')).getAllByTestId('setting-row');
    expect(settingRows.map((r) => [r.dataset.key, within(r).getByTestId('setting-value').textContent])).toEqual([
      ['font_size', '14'],
      ['theme', 'dark'],
    ]);
  });

  it('shows empty lists when the back end answers null', async () => {
    const { bridge } = makeBridge({ ListHosts: () => null, GetAllSettings: () => null });
    render(App, { props: { bridge } });
    await ready();
    expect(screen.queryAllByTestId('host-row')).toHaveLength(0);
    expect(screen.getByText('No saved hosts yet.')).toBeTruthy();
    expect(screen.getByText('No settings.')).toBeTruthy();
  });

  it('shows the back end error and does not mark the page ready', async () => {
    const { bridge } = makeBridge({
      GetAllSettings: () => {
        throw new Error('database is locked');
      },
    });
    render(App, { props: { bridge } });
    await waitFor(() => expect(document.body.dataset.loadError).toBe('database is locked'));
    expect(screen.getByTestId('load-error').textContent).toContain('database is locked');
    expect(document.body.dataset.ready).toBeUndefined();
  });

  it('loads again once the connection comes back after a failed load', async () => {
    let fail = true;
    const { bridge, hooks } = makeBridge({
      ListHosts: () => {
        if (fail) throw new Error('bridge: connection to the back end was lost before ListHosts was answered');
        return [localHost];
      },
    });
    render(App, { props: { bridge } });
    await waitFor(() => expect(screen.queryByTestId('load-error')).toBeTruthy());
    fail = false;
    hooks.setState('reconnecting');
    hooks.setState('open');
    await ready();
    expect(screen.queryByTestId('load-error')).toBeNull();
    expect(screen.getAllByTestId('host-row')).toHaveLength(1);
  });

  it('explains a start-up failure', () => {
    render(App, { props: { bridge: null, startupError: 'no token' } });
    expect(screen.getByRole('alert').textContent).toContain('no token');
    expect(document.body.dataset.loadError).toBe('no token');
  });
});

describe('App path prompt', () => {
  const request = {
    requestId: 'req-1',
    kind: 'save',
    title: 'Export hosts',
    defaultName: 'hosts.json',
    filters: [{ displayName: 'JSON', pattern: '*.json' }],
  };

  async function openPrompt(handlers: Record<string, (...args: any[]) => unknown> = {}) {
    const env = makeBridge(handlers);
    render(App, { props: { bridge: env.bridge } });
    await ready();
    env.hooks.emit('dialog:request', [request]);
    const input = (await screen.findByTestId('dialog-path')) as HTMLInputElement;
    return { ...env, input };
  }

  const responses = (t: MemoryTransport) => t.calls.filter((c) => c.method === 'DialogResponse').map((c) => c.args);

  it('shows the request and its default name', async () => {
    const { input } = await openPrompt();
    const dialog = screen.getByRole('dialog');
    expect(within(dialog).getByText('Export hosts')).toBeTruthy();
    expect(within(dialog).getByText('Files: JSON (*.json)')).toBeTruthy();
    expect(input.value).toBe('hosts.json');
    expect(document.activeElement).toBe(input);
  });

  it.each([
    ['OK with a typed path', '  /home/me/out.json ', (s: typeof screen) => fireEvent.click(s.getByTestId('dialog-ok')), '/home/me/out.json'],
    ['OK with the default name', null, (s: typeof screen) => fireEvent.click(s.getByTestId('dialog-ok')), 'hosts.json'],
    ['Enter in the field', '/tmp/a.json', (s: typeof screen) => fireEvent.submit(s.getByTestId('dialog-path').closest('form')!), '/tmp/a.json'],
    ['Cancel', '/tmp/ignored.json', (s: typeof screen) => fireEvent.click(s.getByTestId('dialog-cancel')), ''],
    ['Escape', '/tmp/ignored.json', () => fireEvent.keyDown(window, { key: 'Escape' }), ''],
  ])('%s answers DialogResponse(requestId, path) and closes', async (_name, typed, act, expected) => {
    const { input, transport } = await openPrompt();
    if (typed !== null) {
      input.value = typed;
      await fireEvent.input(input);
    }
    await act(screen);
    await waitFor(() => expect(screen.queryByTestId('dialog-path')).toBeNull());
    expect(responses(transport)).toEqual([['req-1', expected]]);
  });

  it('shows requests one after another', async () => {
    const { hooks, transport } = await openPrompt();
    hooks.emit('dialog:request', [{ requestId: 'req-2', kind: 'open', defaultName: '' }]);
    hooks.emit('dialog:request', [request]); // a repeat of the one on screen is dropped
    await fireEvent.click(screen.getByTestId('dialog-cancel'));
    await waitFor(() => expect(screen.getByRole('dialog').dataset.requestId).toBe('req-2'));
    expect(screen.getByText('Open file')).toBeTruthy();
    const input = screen.getByTestId('dialog-path') as HTMLInputElement;
    expect(input.value).toBe('');
    input.value = '/etc/hosts';
    await fireEvent.input(input);
    await fireEvent.click(screen.getByTestId('dialog-ok'));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(responses(transport)).toEqual([
      ['req-1', ''],
      ['req-2', '/etc/hosts'],
    ]);
  });

  it('keeps the prompt open with the error when the answer cannot be sent', async () => {
    let fail = true;
    const { transport } = await openPrompt({
      DialogResponse: () => {
        if (fail) throw new Error('unknown request: req-1');
        return null;
      },
    });
    await fireEvent.click(screen.getByTestId('dialog-ok'));
    await waitFor(() => expect(screen.getByRole('alert').textContent).toContain('unknown request: req-1'));
    expect(screen.getByTestId('dialog-path')).toBeTruthy();
    fail = false;
    await fireEvent.click(screen.getByTestId('dialog-ok'));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(responses(transport)).toHaveLength(2);
  });

  it.each([[null], [{}], ['req-3'], [{ requestId: 42 }]])('ignores a request without an id: %j', async (arg) => {
    const env = makeBridge({});
    render(App, { props: { bridge: env.bridge } });
    await ready();
    env.hooks.emit('dialog:request', [arg]);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(console.warn).toHaveBeenCalled();
  });
});
