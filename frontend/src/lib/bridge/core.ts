// The bridge the page's wrappers go through, set once at start (and by tests).
// Domain modules (hosts.ts, terminals.ts, files.ts, ...) build on these helpers;
// nothing outside bridge/ calls `call` with a method name of its own.

import type { Bridge } from './client';
import type { Listener } from './events';

let current: Bridge | null = null;

/** Routes every wrapper through this bridge (at start, and in tests). */
export function useBridge(bridge: Bridge | null): void {
  current = bridge;
}

export function activeBridge(): Bridge | null {
  return current;
}

/** Calls a bound method; rejects with an Error carrying the back end's text. */
export function call<T>(method: string, ...args: unknown[]): Promise<T> {
  if (!current) return Promise.reject(new Error('bridge: not connected to the back end'));
  return current.call<T>(method, ...args);
}

/** A list answer; null (an empty list on the wire) becomes []. */
export async function list<T>(method: string, ...args: unknown[]): Promise<T[]> {
  return (await call<T[] | null>(method, ...args)) ?? [];
}

/** A call without a result. */
export async function none(method: string, ...args: unknown[]): Promise<void> {
  await call(method, ...args);
}

/** A yes/no answer; anything but true is false. */
export async function flag(method: string, ...args: unknown[]): Promise<boolean> {
  return (await call<boolean | null>(method, ...args)) === true;
}

/** A text answer; null becomes ''. */
export async function text(method: string, ...args: unknown[]): Promise<string> {
  return (await call<string | null>(method, ...args)) ?? '';
}

/** Calls fn on every later emission of the event; returns the function that removes this one callback. */
export function subscribe(event: string, fn: Listener): () => void {
  return current ? current.subscribe(event, fn) : () => {};
}

/** As subscribe, but a terminal's output may come as UTF-8 bytes (Uint8Array) as well as text. */
export function subscribeBytes(event: string, fn: Listener): () => void {
  return current ? current.subscribeBytes(event, fn) : () => {};
}

/** Removes every callback registered for the event. */
export function unsubscribeAll(event: string): void {
  current?.unsubscribeAll(event);
}

/** True inside the desktop window, false in a browser. */
export function inDesktop(): boolean {
  return current?.transport.kind === 'desktop';
}
