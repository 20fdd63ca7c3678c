import { oneDark } from '@codemirror/theme-one-dark';
import { dracula } from '@uiw/codemirror-theme-dracula';
import { solarizedLight } from '@uiw/codemirror-theme-solarized';
import { describe, expect, it } from 'vitest';
import { panelColours, themeExtension } from './themes';

describe('editor themes', () => {
  it('pick the widget theme by name; none for one-light; One Dark otherwise', () => {
    expect(themeExtension('dracula')).toBe(dracula);
    expect(themeExtension('solarized-light')).toBe(solarizedLight);
    expect(themeExtension('one-light')).toBeNull();
    expect(themeExtension('one-dark')).toBe(oneDark);
    expect(themeExtension('no-such-theme')).toBe(oneDark);
    expect(themeExtension('toString')).toBe(oneDark);
  });

  it.each([
    ['dracula', { background: '#282a36', toolbar: '#21222c', border: '#44475a', text: '#f8f8f2', muted: '#6272a4' }],
    ['github-light', { background: '#ffffff', toolbar: '#f6f8fa', border: '#e1e4e8', text: '#24292e', muted: '#6a737d' }],
    ['one-light', { background: '#fafafa', toolbar: '#f0f0f0', border: '#d3d3d3', text: '#383a42', muted: '#a0a1a7' }],
    ['one-dark', { background: '#282c34', toolbar: '#21252b', border: '#3e4451', text: '#abb2bf', muted: '#5c6370' }],
    ['whatever', { background: '#282c34', toolbar: '#21252b', border: '#3e4451', text: '#abb2bf', muted: '#5c6370' }],
  ])('panel colours of %s', (theme, colours) => expect(panelColours(theme)).toEqual(colours));
});
