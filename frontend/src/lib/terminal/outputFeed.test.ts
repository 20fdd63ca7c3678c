// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { OutputFeed, type Output } from './outputFeed';

/** A widget that parses only when told to, one write at a time. */
function slowWidget() {
  const writes: { text: Output; done: () => void }[] = [];
  return {
    writes,
    write: (text: Output, done: () => void) => writes.push({ text, done }),
    inFlight: () => writes.reduce((n, w) => n + w.text.length, 0),
    parseOne: () => writes.shift()!.done(),
  };
}

const tick = () => new Promise((r) => setTimeout(r));

describe('OutputFeed', () => {
  it('hands text to an idle widget at once, as it came', () => {
    const w = slowWidget();
    const feed = new OutputFeed(w.write, 16, 64);
    void feed.push('echo');
    expect(w.writes.map((x) => x.text)).toEqual(['echo']);
  });

  it('joins what arrives while the widget is busy, keeps at most the bound in flight, and loses nothing', async () => {
    const w = slowWidget();
    const feed = new OutputFeed(w.write, 16, 40);
    const pieces = Array.from({ length: 30 }, (_, i) => `<${String(i).padStart(2, '0')}>`);
    const settled: number[] = [];
    pieces.forEach((p, i) => void feed.push(p).then(() => settled.push(i)));
    const parsed: string[] = [];
    while (w.writes.length) {
      expect(w.inFlight()).toBeLessThanOrEqual(40 + 16);
      expect(w.writes.every((x) => x.text.length <= 16)).toBe(true);
      parsed.push(w.writes[0].text as string);
      w.parseOne();
      await tick();
    }
    expect(parsed.join('')).toBe(pieces.join(''));
    // Fewer writes than pieces, and each write settles only the pieces it held, in order.
    expect(parsed.length).toBeLessThan(pieces.length);
    expect(settled).toEqual(pieces.map((_, i) => i));
  });

  it('a piece larger than a write goes in whole; a push settles only once its own text is parsed', async () => {
    const w = slowWidget();
    const feed = new OutputFeed(w.write, 4, 8);
    let first = false;
    let second = false;
    void feed.push('0123456789').then(() => (first = true));
    void feed.push('ab').then(() => (second = true));
    expect(w.writes.map((x) => x.text)).toEqual(['0123456789']);
    w.parseOne();
    await tick();
    expect([first, second]).toEqual([true, false]);
    expect(w.writes.map((x) => x.text)).toEqual(['ab']);
    w.parseOne();
    await tick();
    expect(second).toBe(true);
  });

  it('dispose settles every waiting push and hands nothing more over', async () => {
    const w = slowWidget();
    const feed = new OutputFeed(w.write, 4, 4);
    const pushes = ['abcd', 'efgh', 'ijkl'].map((t) => feed.push(t));
    expect(w.writes).toHaveLength(1);
    feed.dispose();
    await Promise.all([...pushes, feed.push('late')]);
    w.parseOne();
    expect(w.writes).toHaveLength(0);
  });

  it('hands bytes over as they came, counted in bytes, in order with text', async () => {
    const w = slowWidget();
    const feed = new OutputFeed(w.write, 16, 4);
    const bytes = [new Uint8Array([0x61, 0x62]), new Uint8Array([0xc3, 0xa9]), new Uint8Array(20)];
    const settled: number[] = [];
    const pieces: Output[] = ['ab', bytes[0], bytes[1], 'c', 'd', bytes[2]];
    pieces.forEach((p, i) => void feed.push(p).then(() => settled.push(i)));
    const handed: Output[] = [];
    while (w.writes.length) {
      handed.push(w.writes[0].text);
      w.parseOne();
      await tick();
    }
    // Text pieces are joined; bytes are not (no copy), and none is lost or reordered.
    expect(handed).toEqual(['ab', bytes[0], bytes[1], 'cd', bytes[2]]);
    handed.filter((h) => h instanceof Uint8Array).forEach((h, i) => expect(h).toBe(bytes[i]));
    expect(settled).toEqual([0, 1, 2, 3, 4, 5]);
  });
});

