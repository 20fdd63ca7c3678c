// The widget on a real xterm.js (in jsdom): the cursor's blink pauses while
// the user types and the remote side's own DECSET/DECRST 12 wins over a pause.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Terminal } from '@xterm/xterm';
import { BLINK_RESUME_MS } from './blinkPause';
import { XtermWidget } from './xtermWidget';

let widget: XtermWidget | null = null;

function open() {
  const el = document.createElement('div');
  document.body.append(el);
  widget = new XtermWidget(el, 13, 'dark');
  // Read-only look at the emulator the widget wraps.
  const term = (widget as unknown as { term: Terminal }).term;
  return { widget, term };
}

/** Output from the remote side, parsed. */
async function remote(w: XtermWidget, text: string) {
  const parsed = w.write(text);
  await vi.advanceTimersByTimeAsync(0);
  await parsed;
}

describe('XtermWidget cursor blink', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    widget?.dispose();
    widget = null;
    document.body.replaceChildren();
    vi.useRealTimers();
  });

  it('is steady while the user types and blinks again once typing stops', async () => {
    const { widget, term } = open();
    const sent: string[] = [];
    widget.onInput((t) => sent.push(t));
    expect(term.options.cursorBlink).toBe(true);
    term.input('l');
    await remote(widget, 'l');
    vi.advanceTimersByTime(BLINK_RESUME_MS - 1);
    term.input('s');
    expect(term.options.cursorBlink).toBe(false);
    vi.advanceTimersByTime(BLINK_RESUME_MS - 1);
    expect(term.options.cursorBlink).toBe(false);
    vi.advanceTimersByTime(1);
    expect(term.options.cursorBlink).toBe(true);
    // The keys still went to the session.
    expect(sent).toEqual(['l', 's']);
  });

  it.each([
    ['\x1b[?12l', false],
    ['\x1b[?25;12l', false],
    ['\x1b[?12h', true],
  ])('keeps the remote side choice %j made during a pause', async (seq, blinks) => {
    const { widget, term } = open();
    term.input('x');
    await remote(widget, `x${seq}`);
    expect(term.options.cursorBlink).toBe(blinks);
    vi.advanceTimersByTime(BLINK_RESUME_MS * 3);
    expect(term.options.cursorBlink).toBe(blinks);
  });

  it('does not start a cursor the remote side stopped blinking', async () => {
    const { widget, term } = open();
    await remote(widget, '\x1b[?12l');
    term.input('x');
    vi.advanceTimersByTime(BLINK_RESUME_MS * 3);
    expect(term.options.cursorBlink).toBe(false);
  });
});
