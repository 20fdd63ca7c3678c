// Terminal output on its way into the emulator widget. The widget parses in
// time slices and pays for every write it holds, so output that arrives while
// it is busy waits here and goes in joined into larger writes, with only a
// bounded amount handed over at a time: a long burst (`cat` of a big file)
// then costs few, large writes instead of thousands of small ones, and never
// reaches the widget's own limit, beyond which it drops data. Output that
// arrives when the widget is idle goes in at once, as it came (an echo is not
// held up).
//
// Output comes as text or as UTF-8 bytes (browser mode); each is counted in
// its own units. Text pieces are joined; bytes go in as they came (a
// terminal's output bytes arrive already joined, see readRecords), as
// joining them would cost a copy.

/** Output for the widget: text, or UTF-8 bytes. */
export type Output = string | Uint8Array;

/** The widget's write: `done` runs once it has parsed the output. */
export type FeedWrite = (output: Output, done: () => void) => void;

/** The largest write made from joined pieces (a single larger piece goes in as it is). */
export const FEED_CHUNK = 64 * 1024;
/** How much text, at most, is handed over and not yet parsed. */
export const FEED_IN_FLIGHT = 256 * 1024;

export class OutputFeed {
  // Pieces not handed over yet, from index head on (a burst can queue thousands).
  private queue: Output[] = [];
  private head = 0;
  private queued = 0;
  private inFlight = 0;
  // Units (characters or bytes) received and parsed so far; a write settles once parsedUpTo reaches its end.
  private received = 0;
  private parsedUpTo = 0;
  private readonly waiting: { end: number; settle: () => void }[] = [];
  private disposed = false;

  constructor(
    private readonly write: FeedWrite,
    private readonly chunk = FEED_CHUNK,
    private readonly maxInFlight = FEED_IN_FLIGHT,
  ) {}

  /** Queues output; settles once the widget has parsed it (or the feed is disposed). */
  push(output: Output): Promise<void> {
    if (this.disposed || output.length === 0) return Promise.resolve();
    this.received += output.length;
    const end = this.received;
    const done = new Promise<void>((settle) => this.waiting.push({ end, settle }));
    this.queue.push(output);
    this.queued += output.length;
    this.pump();
    return done;
  }

  /** Settles every waiting write and drops what was not handed over. */
  dispose(): void {
    this.disposed = true;
    this.queue = [];
    this.head = 0;
    this.queued = 0;
    this.waiting.splice(0).forEach((w) => w.settle());
  }

  private pump(): void {
    while (this.queued > 0 && this.inFlight < this.maxInFlight && !this.disposed) {
      let output = this.queue[this.head++];
      if (typeof output === 'string') {
        let next: Output;
        while (this.head < this.queue.length && typeof (next = this.queue[this.head]) === 'string' && output.length + next.length <= this.chunk) {
          output += next;
          this.head++;
        }
      }
      if (this.head === this.queue.length) {
        this.queue = [];
        this.head = 0;
      } else if (this.head >= 1024) {
        this.queue = this.queue.slice(this.head);
        this.head = 0;
      }
      const size = output.length;
      this.queued -= size;
      this.inFlight += size;
      this.write(output, () => this.parsed(size));
    }
  }

  private parsed(size: number): void {
    if (this.disposed) return;
    this.inFlight -= size;
    this.parsedUpTo += size;
    let n = 0;
    while (n < this.waiting.length && this.waiting[n].end <= this.parsedUpTo) n++;
    this.waiting.splice(0, n).forEach((w) => w.settle());
    this.pump();
  }
}
