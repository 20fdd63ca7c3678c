// @vitest-environment node
import { describe, expect, it } from 'vitest';
import appCss from '../../app.css?raw';
import sidebarPanel from './SidebarPanel.svelte?raw';
import statusBar from './StatusBar.svelte?raw';
import { contrast, mix } from './contrast';

/** The custom properties of one theme block of app.css, with var() references resolved. */
function theme(selector: string): Record<string, string> {
  const block = (sel: string) => {
    const start = appCss.indexOf(`${sel} {`);
    return start < 0 ? '' : appCss.slice(start, appCss.indexOf('}', start));
  };
  const vars: Record<string, string> = {};
  for (const text of [block(':root'), block(selector)]) {
    for (const m of text.matchAll(/(--[\w-]+):\s*([^;]+);/g)) vars[m[1]] = m[2].trim();
  }
  const resolve = (v: string): string => v.replace(/var\((--[\w-]+)\)/g, (_, name) => resolve(vars[name] ?? ''));
  return Object.fromEntries(Object.entries(vars).map(([k, v]) => [k, resolve(v)]));
}

const light = theme(':root.theme-light');
const dark = theme(':root.theme-dark');
const gradientStops = (grad: string) => [...grad.matchAll(/#[0-9a-f]{6}/gi)].map((m) => m[0]);

describe('light theme contrast', () => {
  it('the update notice reads at 4.5:1 or more on every part of the background, also hovered', () => {
    expect(statusBar).toContain('color: var(--notice)');
    for (const bg of [light['--bg'], ...gradientStops(light['--bg-grad'])]) {
      expect(contrast(light['--notice'], bg)).toBeGreaterThanOrEqual(4.5);
      expect(contrast(light['--notice'], mix(light['--notice'], bg, 0.14))).toBeGreaterThanOrEqual(4.5);
    }
  });

  it('the import status strip reads at 4.5:1 or more on its tinted panel', () => {
    expect(sidebarPanel).toContain('color: var(--success)');
    expect(sidebarPanel).toContain('color-mix(in srgb, var(--success) 12%, transparent)');
    expect(contrast(light['--success'], mix(light['--success'], light['--panel'], 0.12))).toBeGreaterThanOrEqual(4.5);
  });

  it('the dark theme keeps its own colours', () => {
    expect([dark['--notice'], dark['--success']]).toEqual(['#ebcb8b', '#a3be8c']);
  });
});
