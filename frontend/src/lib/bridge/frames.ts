// Reading frames and answers that come from the back end.

import type { AnswerFrame, EventFrame } from './types';

export type IncomingFrame =
  | { type: 'answer'; id: number; answer: AnswerFrame }
  | { type: 'event'; event: string; args: unknown[] }
  | { type: 'invalid'; reason: string };

export function isRecord(v: unknown): v is Record<string, unknown> {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

/** Classifies one parsed JSON frame from the WebSocket. */
export function classifyFrame(data: unknown): IncomingFrame {
  if (!isRecord(data)) return { type: 'invalid', reason: 'frame is not an object' };
  if (typeof data.event === 'string') {
    return { type: 'event', event: data.event, args: eventArgs(data as unknown as EventFrame) };
  }
  if (typeof data.id === 'number') {
    return { type: 'answer', id: data.id, answer: data as AnswerFrame };
  }
  return { type: 'invalid', reason: 'frame has neither "event" nor "id"' };
}

export function eventArgs(frame: EventFrame): unknown[] {
  return Array.isArray(frame.args) ? frame.args : [];
}

/**
 * Turns an answer into the call's value: the result (null when missing), or
 * an Error whose message is exactly the back end's error text.
 */
export function settleAnswer(answer: unknown): unknown {
  if (!isRecord(answer)) {
    throw new Error('bridge: malformed answer from the back end');
  }
  if (answer.error !== undefined && answer.error !== null) {
    throw new Error(typeof answer.error === 'string' ? answer.error : JSON.stringify(answer.error));
  }
  return answer.result === undefined ? null : answer.result;
}

export function errorMessage(err: unknown): string {
  if (err instanceof Error) return err.message;
  if (typeof err === 'string') return err;
  try {
    return JSON.stringify(err);
  } catch {
    return String(err);
  }
}

const utf8 = new TextDecoder();

/**
 * Events with one string argument, as a page that asked for binary frames
 * ("&binary=1") receives terminal output: records of a 1-byte name length,
 * the name, a 4-byte big-endian text length and the text (UTF-8), back to
 * back. Returns the events read, in order, and what was wrong when the
 * message ends inside a record (the records before it are still good).
 */
export function readRecords(data: ArrayBuffer): { events: { event: string; args: unknown[] }[]; error?: string } {
  const bytes = new Uint8Array(data);
  const view = new DataView(data);
  const events: { event: string; args: unknown[] }[] = [];
  let at = 0;
  while (at < bytes.length) {
    const nameEnd = at + 1 + bytes[at];
    if (nameEnd + 4 > bytes.length) return { events, error: `binary frame cut short at byte ${at}` };
    const textEnd = nameEnd + 4 + view.getUint32(nameEnd);
    if (textEnd > bytes.length) return { events, error: `binary frame cut short at byte ${at}` };
    const event = utf8.decode(bytes.subarray(at + 1, nameEnd));
    events.push({ event, args: [utf8.decode(bytes.subarray(nameEnd + 4, textEnd))] });
    at = textEnd;
  }
  return { events };
}
