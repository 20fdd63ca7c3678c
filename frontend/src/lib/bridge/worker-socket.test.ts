import { describe, expect, it } from 'vitest';
import type { DecodedRecords } from './frames';
import { WebSocketTransport } from './ws-transport';
import { WorkerSocket, workersUsable, type EarlyWorker, type WorkerCommand, type WorkerLike, type WorkerNote } from './worker-socket';

/** The page's view of a worker: what it was told, and notes a test makes it say. */
class FakeWorker implements WorkerLike {
  readonly commands: WorkerCommand[] = [];
  terminated = false;
  onmessage: ((ev: { data: WorkerNote }) => void) | null = null;
  onerror: ((ev: unknown) => void) | null = null;
  postMessage(command: WorkerCommand): void {
    this.commands.push(command);
  }
  terminate(): void {
    this.terminated = true;
  }
  say(note: WorkerNote): void {
    this.onmessage?.({ data: note });
  }
}

const url = 'ws://127.0.0.1:9/bridge?token=t';
const decoded = (text: string): DecodedRecords => ({ records: [{ event: 'terminal:data:t1', args: [text] }], bytes: 21 + text.length });

function transportOver(make: () => WorkerSocket) {
  const events: [string, unknown[]][] = [];
  const states: string[] = [];
  const transport = new WebSocketTransport({
    url,
    onEvent: (event, args) => void events.push([event, args]),
    onStateChange: (s) => states.push(s),
    createSocket: make,
  });
  return { transport, events, states };
}

describe('WorkerSocket', () => {
  it('opens the address in the worker and carries calls, answers and decoded output', async () => {
    const worker = new FakeWorker();
    const { transport, events, states } = transportOver(() => WorkerSocket.open(url, () => worker));
    expect(worker.commands).toEqual([{ open: url }]);
    const call = transport.call('Echo', ['x']);
    // Nothing goes out before the worker says the socket is open.
    expect(worker.commands).toHaveLength(1);
    worker.say({ open: true });
    expect(states.at(-1)).toBe('open');
    expect(worker.commands[1]).toEqual({ send: JSON.stringify({ id: 1, method: 'Echo', args: ['x'] }) });
    worker.say(decoded('before'));
    worker.say({ text: JSON.stringify({ id: 1, result: 'x' }) });
    worker.say({ text: JSON.stringify({ event: 'terminal:closed:t1', args: [] }) });
    await expect(call).resolves.toBe('x');
    expect(events).toEqual([
      ['terminal:data:t1', ['before']],
      ['terminal:closed:t1', []],
    ]);
    transport.close();
    expect(worker.commands.at(-1)).toEqual({ close: true });
  });

  it('ends when the worker says the socket closed, and the transport opens another', () => {
    const workers: FakeWorker[] = [];
    const { transport, states } = transportOver(() => WorkerSocket.open(url, () => (workers.push(new FakeWorker()), workers.at(-1)!)));
    workers[0].say({ open: true });
    const call = transport.call('Wait', []);
    workers[0].say({ closed: true });
    expect(workers[0].terminated).toBe(true);
    expect(states.at(-1)).toBe('reconnecting');
    // Said after the end: ignored.
    workers[0].onmessage?.({ data: { text: JSON.stringify({ id: 1, result: 'late' }) } });
    return expect(call).rejects.toThrow(/lost before Wait was answered/);
  });

  it('takes over the start script’s worker, replaying what it said before', async () => {
    const worker = new FakeWorker();
    const early: EarlyWorker = { worker, url, notes: [{ open: true }, decoded('early')], failed: false };
    const { transport, events, states } = transportOver(() => WorkerSocket.adopt(early));
    expect(states).toEqual(['open']);
    expect(early.notes).toEqual([]);
    await Promise.resolve();
    expect(events).toEqual([['terminal:data:t1', ['early']]]);
    worker.say(decoded('later'));
    expect(events.at(-1)).toEqual(['terminal:data:t1', ['later']]);
    transport.close();
  });

  // Last: a failed worker turns workers off for the rest of the page's life.
  it('reports a worker that failed to start as closed, and workers are not used again', async () => {
    const worker = new FakeWorker();
    const early: EarlyWorker = { worker, url, notes: [], failed: true };
    const socket = WorkerSocket.adopt(early);
    let closed = false;
    socket.onclose = () => (closed = true);
    await Promise.resolve();
    expect(closed).toBe(true);
    expect(socket.readyState).toBe(3);
    expect(worker.terminated).toBe(true);
    expect(workersUsable()).toBe(false);
  });
});
