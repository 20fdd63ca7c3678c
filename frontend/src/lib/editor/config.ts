// The editor widget's configuration, in the order that sets its precedence:
// the basic set, the theme, Emacs bindings below the standard ones, the
// change listener, the styling and the file's language.

import { emacs } from '@replit/codemirror-emacs';
import { Prec, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { basicSetup } from 'codemirror';
import { themeExtension } from './themes';

export interface EditorSettings {
  theme: string;
  keymap: string;
}

const styling = EditorView.theme({
  '&': { height: '100%', fontSize: '13px' },
  '&.cm-focused': { outline: 'none' },
  '.cm-scroller': { fontFamily: '"JetBrains Mono", "Fira Code", monospace', overflow: 'auto' },
  '.cm-content': { padding: '8px 0' },
});

/** language: the file's mode (languages.ts), null for plain text. */
export function editorExtensions(language: Extension | null, settings: EditorSettings, onChange: () => void): Extension[] {
  const out: Extension[] = [basicSetup];
  const theme = themeExtension(settings.theme);
  if (theme) out.push(theme);
  if (settings.keymap === 'emacs') out.push(Prec.low(emacs()));
  out.push(
    EditorView.updateListener.of((u) => {
      if (u.docChanged) onChange();
    }),
    styling,
  );
  if (language) out.push(language);
  return out;
}
