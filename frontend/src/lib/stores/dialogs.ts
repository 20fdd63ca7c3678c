// The one way to show a dialog: confirm, prompt, or any dialog component,
// each a promise that settles when the dialog closes. shell/DialogHost.svelte
// draws the queue's first entry; the rest wait their turn.

import type { Component } from 'svelte';
import { writable, type Readable } from 'svelte/store';
import type { ConfirmOptions, PromptOptions } from '../ui/dialogOptions';

export type { ConfirmOptions, PromptOptions };

/** Props every dialog component shown by openDialog receives besides its own. */
export interface DialogProps<R> {
  /** Closes the dialog; the promise of openDialog resolves with the result (undefined: dismissed). */
  onclose: (result?: R) => void;
}

export interface OpenDialog {
  id: number;
  // The host renders any component with its props and an onclose.
  component: Component<any>;
  props: Record<string, unknown>;
  close: (result?: unknown) => void;
}

const queue = writable<OpenDialog[]>([]);
let counter = 0;

export const openDialogs: Readable<OpenDialog[]> = { subscribe: queue.subscribe };

/** What a dialog component passes to its `onclose`. */
export type DialogResult<P> = P extends { onclose: (result?: infer R) => void } ? R : never;

/**
 * Shows a dialog component; resolves with what it passes to its `onclose`
 * (undefined when dismissed). The component gets `props` and `onclose`.
 */
export function openDialog<P extends { onclose: (result?: any) => void }>(
  component: Component<P>,
  props: Omit<P, 'onclose'>,
): Promise<DialogResult<P> | undefined> {
  return new Promise((resolve) => {
    const id = ++counter;
    const close = (result?: unknown) => {
      queue.update((all) => all.filter((d) => d.id !== id));
      resolve(result as DialogResult<P> | undefined);
    };
    queue.update((all) => [...all, { id, component: component as Component<any>, props: props as Record<string, unknown>, close }]);
  });
}

/** Closes the open and waiting dialogs of one component as dismissed. */
export function closeDialogsOf(component: Component<any>): void {
  let mine: OpenDialog[] = [];
  queue.update((q) => {
    mine = q.filter((d) => d.component === component);
    return q.filter((d) => d.component !== component);
  });
  for (const d of mine) d.close(undefined);
}

/** Closes every open and waiting dialog as dismissed. */
export function closeAllDialogs(): void {
  let all: OpenDialog[] = [];
  queue.update((q) => ((all = q), []));
  for (const d of all) d.close(undefined);
}

// The confirm and prompt dialogs live in ui/; loaded here so that callers
// need import only this module.
/** Asks a yes/no question; true when confirmed. */
export async function confirmDialog(options: ConfirmOptions): Promise<boolean> {
  const { default: ConfirmDialog } = await import('../ui/ConfirmDialog.svelte');
  return (await openDialog(ConfirmDialog, options)) === true;
}

/** Asks for a text; null when cancelled. */
export async function promptDialog(options: PromptOptions): Promise<string | null> {
  const { default: PromptDialog } = await import('../ui/PromptDialog.svelte');
  return (await openDialog(PromptDialog, options)) ?? null;
}
