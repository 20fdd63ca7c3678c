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
