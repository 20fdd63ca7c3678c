// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { Snippet } from '../bridge/types';
import { DEL, SnippetInput, suggestionsFor } from './snippets';

const snippets: Snippet[] = [
  { id: '1', trigger: 'deploy', command: 'make deploy', description: 'Ship it' },
  { id: '2', trigger: 'df', command: 'df -h', description: '' },
  { id: '3', trigger: 'logs', command: 'journalctl -f' },
];

function typing() {
  const sent: string[] = [];
  const input = new SnippetInput((t) => sent.push(t));
  input.setSnippets(snippets);
  const type = (...texts: string[]) => texts.forEach((t) => input.input(t));
  const chars = (s: string) => type(...s);
  return { input, sent, type, chars };
}

describe('input handler', () => {
  it('#deploy + Enter sends seven DELs, the command and CR in one call, and nothing for the Enter itself', () => {
    const { sent, chars, type, input } = typing();
    chars('#deploy');
    sent.length = 0;
    type('\r');
    expect(sent).toEqual([DEL.repeat(7) + 'make deploy\r']);
    expect(input.buffer).toBe('');
  });

  it.each([
    { name: 'text before "#"', typed: 'ls #deploy' },
    { name: '"#" alone', typed: '#' },
    { name: 'a case-different trigger', typed: '#Deploy' },
    { name: 'an unknown trigger', typed: '#nope' },
  ])('$name + Enter sends the typed characters and a plain CR', ({ typed }) => {
    const { sent, chars, type } = typing();
    chars(typed);
    type('\r');
    expect(sent).toEqual([...typed, '\r']);
  });

  it('backspace edits the buffer and is passed on', () => {
    const { input, sent, chars, type } = typing();
    chars('#de');
    type('\x7f', '\b');
    expect(input.buffer).toBe('#');
    expect(input.suggestions).toEqual([]);
    type('\x7f');
    expect(input.buffer).toBe('');
    type('\x7f');
    expect(input.buffer).toBe('');
    expect(sent.slice(3)).toEqual(['\x7f', '\b', '\x7f', '\x7f']);
  });

  it.each([
    ['an arrow key', '\x1b[A'],
    ['a paste', 'echo hi'],
    ['Ctrl-C', '\x03'],
    ['a character outside the BMP', '😀'],
  ])('%s empties the buffer and is sent unchanged', (_name, text) => {
    const { input, sent, chars, type } = typing();
    chars('#de');
    type(text);
    expect(input.buffer).toBe('');
    expect(sent.at(-1)).toBe(text);
    chars('#l');
    expect(input.buffer).toBe('#l');
  });
});

describe('suggestions', () => {
  it.each([
    ['#d', ['deploy', 'df']],
    ['#D', ['deploy', 'df']],
    ['#Deploy', ['deploy']],
    ['#', []],
    ['d', []],
    ['#x', []],
  ])('%s → %j', (buffer, triggers) => expect(suggestionsFor(buffer, snippets).map((s) => s.trigger)).toEqual(triggers));

  it('selection starts at 0, wraps both ways, and Up from none selects the last', () => {
    const { input, chars } = typing();
    chars('#d');
    expect(input.selected).toBe(0);
    input.next();
    input.next();
    expect(input.selected).toBe(0);
    input.previous();
    expect(input.selected).toBe(1);
    input.selected = -1;
    input.previous();
    expect(input.selected).toBe(1);
    input.dismiss();
    expect([input.suggestions, input.selected]).toEqual([[], -1]);
  });

  it('accepting replaces what was typed with "#" and the trigger; Enter then expands', () => {
    const { input, sent, chars, type } = typing();
    chars('#Dep');
    sent.length = 0;
    expect(input.accept()).toBe(true);
    expect(sent).toEqual([DEL.repeat(4) + '#deploy']);
    expect(input.buffer).toBe('#deploy');
    expect(input.suggestions).toEqual([]);
    type('\r');
    expect(sent.at(-1)).toBe(DEL.repeat(7) + 'make deploy\r');
  });

  it('accepting a clicked row takes that row; with nothing shown it does nothing', () => {
    const { input, sent, chars } = typing();
    expect(input.accept()).toBe(false);
    chars('#d');
    input.accept(1);
    expect(sent.at(-1)).toBe(DEL.repeat(2) + '#df');
  });

  it('a new snippet list recomputes the suggestions', () => {
    const { input, chars } = typing();
    chars('#lo');
    expect(input.suggestions.length).toBe(1);
    input.setSnippets([]);
    expect(input.suggestions).toEqual([]);
  });
});
