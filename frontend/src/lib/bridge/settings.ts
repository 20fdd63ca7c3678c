// Settings and snippets.

import { call, list, none, subscribe, text } from './core';
import type { Snippet } from './types';

/** A setting's value, or its default; '' for an unknown key. */
export const getSetting = (key: string) => text('GetSetting', key);
export const setSetting = (key: string, value: string) => none('SetSetting', key, value);
export const getAllSettings = async () => (await call<Record<string, string> | null>('GetAllSettings')) ?? {};

export const listSnippets = () => list<Snippet>('ListSnippets');
export const saveSnippet = (snippet: Snippet) => call<unknown>('SaveSnippet', snippet);
export const deleteSnippet = (id: string) => none('DeleteSnippet', id);
/** "snippets:changed": a snippet was saved or deleted. */
export const onSnippetsChanged = (fn: () => void) => subscribe('snippets:changed', fn);

/** Writes every snippet to a file the user picks; resolves with how many (0: cancelled). */
export const exportSnippets = async () => (await call<number | null>('ExportSnippets')) ?? 0;

export interface SnippetImport {
  imported: number;
  /** Triggers that exist already, kept as they are. */
  skipped: number;
  /** Entries without a trigger or a command. */
  invalid: number;
}
/** Adds the snippets of a file the user picks; nothing happens when cancelled. */
export const importSnippets = async (): Promise<SnippetImport> => {
  const r = await call<Partial<SnippetImport> | null>('ImportSnippets');
  return { imported: r?.imported ?? 0, skipped: r?.skipped ?? 0, invalid: r?.invalid ?? 0 };
};
