// The editor's themes and the colours of the panel around it.

import { oneDark } from '@codemirror/theme-one-dark';
import type { Extension } from '@codemirror/state';
import { dracula } from '@uiw/codemirror-theme-dracula';
import { githubDark, githubLight } from '@uiw/codemirror-theme-github';
import { materialDark } from '@uiw/codemirror-theme-material';
import { monokai } from '@uiw/codemirror-theme-monokai';
import { nord } from '@uiw/codemirror-theme-nord';
import { solarizedDark, solarizedLight } from '@uiw/codemirror-theme-solarized';

export interface PanelColours {
  background: string;
  toolbar: string;
  border: string;
  text: string;
  muted: string;
}

const colours = (background: string, toolbar: string, border: string, text: string, muted: string): PanelColours => ({
  background,
  toolbar,
  border,
  text,
  muted,
});

const PANEL: Record<string, PanelColours> = {
  dracula: colours('#282a36', '#21222c', '#44475a', '#f8f8f2', '#6272a4'),
  'solarized-dark': colours('#002b36', '#073642', '#586e75', '#839496', '#586e75'),
  'solarized-light': colours('#fdf6e3', '#eee8d5', '#93a1a1', '#657b83', '#93a1a1'),
  'material-dark': colours('#263238', '#1e272c', '#37474f', '#eeffff', '#546e7a'),
  nord: colours('#2e3440', '#272c36', '#3b4252', '#d8dee9', '#616e88'),
  'github-dark': colours('#24292e', '#1f2428', '#444d56', '#e1e4e8', '#6a737d'),
  'github-light': colours('#ffffff', '#f6f8fa', '#e1e4e8', '#24292e', '#6a737d'),
  monokai: colours('#272822', '#1e1f1c', '#3e3d32', '#f8f8f2', '#75715e'),
  'one-light': colours('#fafafa', '#f0f0f0', '#d3d3d3', '#383a42', '#a0a1a7'),
};
const ONE_DARK_PANEL = colours('#282c34', '#21252b', '#3e4451', '#abb2bf', '#5c6370');

/** The panel colours of an "editorTheme" value; One Dark's for any unknown one. */
export function panelColours(theme: string): PanelColours {
  return Object.hasOwn(PANEL, theme) ? PANEL[theme] : ONE_DARK_PANEL;
}

const THEMES: Record<string, Extension> = {
  dracula,
  'solarized-dark': solarizedDark,
  'solarized-light': solarizedLight,
  'material-dark': materialDark,
  nord,
  'github-dark': githubDark,
  'github-light': githubLight,
  monokai,
};

/** The widget theme of an "editorTheme" value: none for "one-light", One Dark for any other unknown one. */
export function themeExtension(theme: string): Extension | null {
  if (theme === 'one-light') return null;
  return Object.hasOwn(THEMES, theme) ? THEMES[theme] : oneDark;
}
