// Reading frames and answers that come from the back end.

import type { AnswerFrame, EventFrame } from './types';

/** A binary message read into events (readRecords). */
export interface DecodedRecords {
  records: { event: string; args: unknown[] }[];
  /** The message's size, which the page acknowledges once it has taken the events in. */
  bytes: number;
  error?: string;
}

export function isDecodedRecords(data: unknown): data is DecodedRecords {
  return typeof data === 'object' && data !== null && Array.isArray((data as DecodedRecords).records);
}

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
export const JOIN_LIMIT = 64 * 1024;

/** Output of a terminal: a stream, so its pieces may be joined. */
const STREAM_PREFIX = 'terminal:data:';

/**
 * Events with one string argument, as a page that asked for binary frames
 * ("&binary=1") receives terminal output: records of a 1-byte name length,
 * the name, a 4-byte big-endian text length and the text (UTF-8), back to
 * back. Returns the events read, in order, the message's size, and what was
 * wrong when the message ends inside a record (the records before it are
 * still good).
 *
 * A terminal's output (events named terminal:data:…) stays UTF-8: its
 * argument is a Uint8Array over the message's own buffer, which the terminal
 * widget parses as it is (the hub decodes it for listeners that want text).
 * Decoding it here would cost as much as the widget's parsing, and the text
 * would then have to be copied between threads. Records of the same
 * terminal's output that follow each other come out as one event, their
 * texts moved together in place, up to JOIN_LIMIT bytes. Any other event's
 * text is decoded.
 */
export function readRecords(data: ArrayBuffer): DecodedRecords {
  const bytes = new Uint8Array(data);
  const view = new DataView(data);
  const events: { event: string; args: unknown[] }[] = [];
  // The run of records of one event not put together yet: its name and text spans.
  let runName = '';
  let runNameBytes: Uint8Array | null = null;
  let runJoins = false;
  const spans: [number, number][] = [];
  let spanBytes = 0;
  const endRun = () => {
    if (spans.length === 0) return;
    // The texts move down over the record heads between them: only bytes of this run are written.
    const start = spans[0][0];
    let to = start;
    for (const [from, end] of spans) {
      if (from !== to) bytes.copyWithin(to, from, end);
      to += end - from;
    }
    const text = bytes.subarray(start, to);
    events.push({ event: runName, args: [runJoins ? text : utf8.decode(text)] });
    spans.length = 0;
    spanBytes = 0;
  };
  let error: string | undefined;
  let at = 0;
  while (at < bytes.length) {
    const nameEnd = at + 1 + bytes[at];
    const textEnd = nameEnd + 4 <= bytes.length ? nameEnd + 4 + view.getUint32(nameEnd) : Infinity;
    if (textEnd > bytes.length) {
      error = `binary frame cut short at byte ${at}`;
      break;
    }
    const nameBytes = bytes.subarray(at + 1, nameEnd);
    if (runNameBytes === null || !sameBytes(nameBytes, runNameBytes)) {
      endRun();
      runNameBytes = nameBytes;
      runName = utf8.decode(nameBytes);
      runJoins = runName.startsWith(STREAM_PREFIX);
    } else if (!runJoins) {
      endRun();
    } else if (spanBytes + (textEnd - nameEnd - 4) > JOIN_LIMIT && !continuesCharacter(bytes, nameEnd + 4, textEnd)) {
      endRun();
    }
    spans.push([nameEnd + 4, textEnd]);
    spanBytes += textEnd - nameEnd - 4;
    at = textEnd;
  }
  endRun();
  return error === undefined ? { records: events, bytes: data.byteLength } : { records: events, bytes: data.byteLength, error };
}

/** Whether a text starts inside a character (a UTF-8 continuation byte). */
function continuesCharacter(bytes: Uint8Array, start: number, end: number): boolean {
  return start < end && (bytes[start] & 0xc0) === 0x80;
}

function sameBytes(a: Uint8Array, b: Uint8Array): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}
