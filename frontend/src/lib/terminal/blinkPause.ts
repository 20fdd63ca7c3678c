// The cursor holds still while the user types, and blinks again once typing
// stops. Besides being what a terminal usually does, this keeps echoes quick:
// the widget draws a blinking cursor as an endless CSS animation, and while
// that runs Chromium hands the page the echo's message later and draws it a
// whole frame later (about 25 ms from key to echo on loopback, against 8 ms
// with the cursor still).
//
// The remote side may switch blinking on or off itself (DECSET/DECRST 12);
// that ends a pause and its choice stays.

/** How long after the last input the cursor blinks again. */
export const BLINK_RESUME_MS = 1000;

/** The widget's blink option. */
export interface BlinkOption {
  get(): boolean;
  set(on: boolean): void;
}

export class BlinkPause {
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly option: BlinkOption,
    private readonly resumeMs = BLINK_RESUME_MS,
  ) {}

  /** The user typed (or pasted): steady cursor until input has been quiet for a while. */
  typed(): void {
    if (this.timer === null) {
      if (!this.option.get()) return;
      this.option.set(false);
    } else {
      clearTimeout(this.timer);
    }
    this.timer = setTimeout(() => {
      this.timer = null;
      this.option.set(true);
    }, this.resumeMs);
  }

  /** The remote side set blinking on or off: its choice replaces a pause. */
  remoteSet(): void {
    this.stop();
  }

  dispose(): void {
    this.stop();
  }

  private stop(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}

/** Whether DECSET/DECRST parameters name mode 12 (blinking cursor). */
export function namesBlinkMode(params: readonly (number | number[])[]): boolean {
  return params.some((p) => p === 12);
}
