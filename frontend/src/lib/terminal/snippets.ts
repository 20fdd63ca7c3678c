// Snippet expansion inside a terminal: the page keeps what was typed since the
// last reset; "#trigger" followed by Enter is replaced by the snippet's command.

import type { Snippet } from '../bridge/types';

export const DEL = '\x7f';
const BACKSPACE = '\b';

/** Snippets whose trigger starts with what follows "#" in the buffer (case ignored), in list order. */
export function suggestionsFor(buffer: string, snippets: readonly Snippet[]): Snippet[] {
  if (!buffer.startsWith('#') || buffer.length < 2) return [];
  const rest = buffer.slice(1).toLowerCase();
  return snippets.filter((s) => (s.trigger ?? '').toLowerCase().startsWith(rest));
}

/**
 * The typed-text buffer and the suggestions of one terminal view. `send`
 * carries text to the terminal session; `changed` runs after every change of
 * the buffer, the suggestions or the selection.
 */
export class SnippetInput {
  buffer = '';
  suggestions: Snippet[] = [];
  selected = -1;
  snippets: Snippet[] = [];

  constructor(
    private readonly send: (text: string) => void,
    private readonly changed: () => void = () => {},
  ) {}

  setSnippets(list: Snippet[]): void {
    this.snippets = list;
    this.recompute();
  }

  /** Handles one input text from the terminal widget. */
  input(text: string): void {
    if (text === '\r') {
      const buffer = this.buffer;
      const match = buffer.startsWith('#') && buffer.length > 1 ? this.snippets.find((s) => s.trigger === buffer.slice(1)) : undefined;
      this.setBuffer('');
      this.send(match ? DEL.repeat(buffer.length) + match.command + '\r' : '\r');
      return;
    }
    if (text === DEL || text === BACKSPACE) {
      this.setBuffer(this.buffer.slice(0, -1));
    } else if (text.length === 1 && text.charCodeAt(0) >= 32) {
      this.setBuffer(this.buffer + text);
    } else {
      this.setBuffer('');
    }
    this.send(text);
  }

  /** Tab or a click: puts "#" and the trigger in place of what was typed. */
  accept(index?: number): boolean {
    const snippet = this.suggestions[index ?? (this.selected >= 0 ? this.selected : 0)];
    if (!snippet) return false;
    const typed = this.buffer.length;
    this.buffer = `#${snippet.trigger}`;
    this.suggestions = [];
    this.selected = -1;
    this.send(DEL.repeat(typed) + this.buffer);
    this.changed();
    return true;
  }

  next(): void {
    if (!this.suggestions.length) return;
    this.selected = (this.selected + 1) % this.suggestions.length;
    this.changed();
  }

  previous(): void {
    if (!this.suggestions.length) return;
    this.selected = this.selected <= 0 ? this.suggestions.length - 1 : this.selected - 1;
    this.changed();
  }

  select(index: number): void {
    if (index < 0 || index >= this.suggestions.length || index === this.selected) return;
    this.selected = index;
    this.changed();
  }

  dismiss(): void {
    this.suggestions = [];
    this.selected = -1;
    this.changed();
  }

  private setBuffer(buffer: string): void {
    this.buffer = buffer;
    this.recompute();
  }

  private recompute(): void {
    this.suggestions = suggestionsFor(this.buffer, this.snippets);
    this.selected = this.suggestions.length ? 0 : -1;
    this.changed();
  }
}

/** What the key hook does with a key-down while suggestions are shown. */
export function popupKeyAction(key: string): 'accept' | 'next' | 'previous' | 'dismiss' | null {
  switch (key) {
    case 'Tab':
      return 'accept';
    case 'ArrowDown':
      return 'next';
    case 'ArrowUp':
      return 'previous';
    case 'Escape':
      return 'dismiss';
    default:
      return null;
  }
}
