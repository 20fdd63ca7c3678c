// The shortcodes tab: the stored snippets, the add row and the one row being
// edited. SnippetsView.svelte draws it.

import { get, writable, type Readable } from 'svelte/store';
import { ignoring } from '../bridge/errors';
import * as api from '../bridge/settings';
import type { Snippet } from '../bridge/types';

export interface SnippetsApi {
  listSnippets(): Promise<Snippet[]>;
  saveSnippet(s: Snippet): Promise<unknown>;
  deleteSnippet(id: string): Promise<void>;
}

export interface SnippetFields {
  trigger: string;
  description: string;
  command: string;
}

/** An error to show: a catalogue key, or a text from the back end as it came. */
export type SnippetError = { key: string } | { text: string } | null;

export interface SnippetsState {
  list: Snippet[];
  loading: boolean;
  add: SnippetFields;
  addError: SnippetError;
  addSaving: boolean;
  editingId: string | null;
  edit: SnippetFields;
  editError: SnippetError;
  editSaving: boolean;
}

export const emptyFields = (): SnippetFields => ({ trigger: '', description: '', command: '' });

/** The trigger as stored: blanks around it removed, then one leading "#" (so "##deploy" keeps one). */
export function normaliseTrigger(text: string): string {
  const t = text.trim();
  return t.startsWith('#') ? t.slice(1) : t;
}

/** The snippet to save from the fields, or the catalogue key of the first missing one. */
export function snippetFromFields(f: SnippetFields): { snippet: Snippet } | { error: string } {
  const trigger = normaliseTrigger(f.trigger);
  const command = f.command.trim();
  if (!trigger) return { error: 'shortcodes.error.triggerRequired' };
  if (!command) return { error: 'shortcodes.error.commandRequired' };
  return { snippet: { trigger, command, description: f.description.trim() } };
}

/** A save failure: its message, or the catalogue's "could not save" when it has none. */
function saveError(err: unknown): SnippetError {
  if (err !== null && typeof err === 'object' && 'message' in err && typeof err.message === 'string' && err.message) {
    return { text: err.message };
  }
  return { key: 'shortcodes.error.saveFailed' };
}

export function createSnippetsPanel(backend: SnippetsApi = api) {
  const state = writable<SnippetsState>({
    list: [],
    loading: true,
    add: emptyFields(),
    addError: null,
    addSaving: false,
    editingId: null,
    edit: emptyFields(),
    editError: null,
    editSaving: false,
  });
  const patch = (p: Partial<SnippetsState>) => state.update((s) => ({ ...s, ...p }));

  async function load(): Promise<void> {
    try {
      patch({ list: await backend.listSnippets() });
    } catch (err) {
      // The list stays as it was (empty at first).
      ignoring('list the shortcodes')(err);
    } finally {
      patch({ loading: false });
    }
  }

  async function add(): Promise<void> {
    patch({ addError: null });
    const made = snippetFromFields(get(state).add);
    if ('error' in made) {
      patch({ addError: { key: made.error } });
      return;
    }
    patch({ addSaving: true });
    try {
      await backend.saveSnippet(made.snippet);
      await load();
      patch({ add: emptyFields() });
    } catch (err) {
      patch({ addError: saveError(err) });
    } finally {
      patch({ addSaving: false });
    }
  }

  function startEdit(s: Snippet): void {
    patch({
      editingId: s.id ?? null,
      edit: { trigger: s.trigger, description: s.description ?? '', command: s.command },
      editError: null,
      editSaving: false,
    });
  }

  function cancelEdit(): void {
    patch({ editingId: null, editError: null, editSaving: false });
  }

  async function saveEdit(): Promise<void> {
    const { editingId, edit } = get(state);
    if (!editingId) return;
    patch({ editError: null });
    const made = snippetFromFields(edit);
    if ('error' in made) {
      patch({ editError: { key: made.error } });
      return;
    }
    patch({ editSaving: true });
    try {
      await backend.saveSnippet({ id: editingId, ...made.snippet });
      await load();
      patch({ editingId: null });
    } catch (err) {
      patch({ editError: saveError(err) });
    } finally {
      patch({ editSaving: false });
    }
  }

  async function remove(id: string): Promise<void> {
    try {
      await backend.deleteSnippet(id);
    } catch (err) {
      // Not shown: the list read afterwards tells what is stored.
      ignoring('delete a shortcode')(err);
    }
    if (get(state).editingId === id) cancelEdit();
    await load();
  }

  return {
    state: { subscribe: state.subscribe } as Readable<SnippetsState>,
    load,
    add,
    startEdit,
    cancelEdit,
    saveEdit,
    remove,
    setAdd: (f: Partial<SnippetFields>) => state.update((s) => ({ ...s, add: { ...s.add, ...f } })),
    setEdit: (f: Partial<SnippetFields>) => state.update((s) => ({ ...s, edit: { ...s.edit, ...f } })),
  };
}

export type SnippetsPanel = ReturnType<typeof createSnippetsPanel>;
