import { afterEach, describe, expect, it, vi } from 'vitest';
import { EventHub } from '../bridge/events';
import { subscribeMenu, type MenuHandlers } from './menu';

function handlers() {
  const log: string[] = [];
  const h: MenuHandlers = {
    toggleSidebar: () => log.push('sidebar'),
    closeActiveTab: () => log.push('close-tab'),
    openSettings: () => log.push('settings'),
    zoom: (step) => log.push(`zoom-${step}`),
  };
  return { h, log };
}

let off: () => void = () => {};
afterEach(() => {
  off();
  document.body.innerHTML = '';
});

/** A key pressed in a field that swallows its own keys, as the terminal's does. */
function press(init: KeyboardEventInit) {
  const field = document.body.appendChild(document.createElement('textarea'));
  field.addEventListener('keydown', (e) => e.stopPropagation());
  const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
  field.dispatchEvent(e);
  return e;
}

describe('menu accelerators in browser mode', () => {
  it.each([
    [{ key: 'b', ctrlKey: true }, 'sidebar'],
    [{ key: '=', ctrlKey: true }, 'zoom-in'],
    [{ key: '+', ctrlKey: true, shiftKey: true }, 'zoom-in'],
    [{ key: '-', ctrlKey: true }, 'zoom-out'],
    [{ key: '0', ctrlKey: true }, 'zoom-reset'],
    [{ key: 'w', ctrlKey: true }, 'close-tab'],
    [{ key: ',', ctrlKey: true }, 'settings'],
    [{ key: 'B', metaKey: true }, 'sidebar'],
  ])('%j runs %s, and the browser does not act on it', (init, want) => {
    const { h, log } = handlers();
    off = subscribeMenu(h, new EventHub().subscribe.bind(new EventHub()), window);
    const e = press(init);
    expect(log).toEqual([want]);
    expect(e.defaultPrevented).toBe(true);
  });

  it.each([
    [{ key: 'b' }],
    [{ key: 'b', ctrlKey: true, altKey: true }],
    [{ key: 'n', ctrlKey: true }],
    [{ key: 't', ctrlKey: true }],
    [{ key: 'q', ctrlKey: true }],
    [{ key: 'c', ctrlKey: true }],
  ])('%j is left alone', (init) => {
    const { h, log } = handlers();
    off = subscribeMenu(h, new EventHub().subscribe.bind(new EventHub()), window);
    expect(press(init).defaultPrevented).toBe(false);
    expect(log).toEqual([]);
  });

  it.each([
    ['cm-editor', { key: 'b', ctrlKey: true }, []],
    ['xterm', { key: 'b', ctrlKey: true }, []],
    ['xterm', { key: 'w', ctrlKey: true }, []],
    ['cm-editor', { key: '=', ctrlKey: true }, ['zoom-in']],
    ['xterm', { key: ',', ctrlKey: true }, ['settings']],
  ])('in a %s widget, %j gives %j', (widget, init, want) => {
    const { h, log } = handlers();
    off = subscribeMenu(h, new EventHub().subscribe.bind(new EventHub()), window);
    const box = document.body.appendChild(document.createElement('div'));
    box.className = widget;
    const inner = box.appendChild(document.createElement('div'));
    inner.tabIndex = 0;
    const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    inner.dispatchEvent(e);
    expect(log).toEqual(want);
    expect(e.defaultPrevented).toBe(want.length > 0);
  });

  it('binds no keys where the native menu has them, and stops on unsubscribe', () => {
    const { h, log } = handlers();
    const hub = new EventHub();
    off = subscribeMenu(h, (e, fn) => hub.subscribe(e, fn), null);
    press({ key: 'b', ctrlKey: true });
    hub.emit('menu:toggle-sidebar', []);
    expect(log).toEqual(['sidebar']);
    off();
    const again = handlers();
    const stop = subscribeMenu(again.h, vi.fn(() => () => {}), window);
    stop();
    press({ key: 'b', ctrlKey: true });
    expect(again.log).toEqual([]);
  });
});
