import { get } from 'svelte/store';
import { describe, expect, it, vi } from 'vitest';
import type { Snippet } from '../bridge/types';
import { createSnippetsPanel, normaliseTrigger, snippetFromFields, type SnippetsApi } from './snippets';

function fakeStore() {
  const rows: Snippet[] = [];
  let n = 0;
  const api: SnippetsApi = {
    listSnippets: vi.fn(async () => [...rows].sort((a, b) => (a.trigger < b.trigger ? -1 : 1)).map((r) => ({ ...r }))),
    saveSnippet: vi.fn(async (s: Snippet) => {
      const clash = rows.find((r) => r.trigger === s.trigger && r.id !== s.id);
      if (clash) throw new Error('save snippet: UNIQUE constraint failed: snippets.trigger');
      const id = s.id || `s${++n}`;
      const i = rows.findIndex((r) => r.id === id);
      if (i >= 0) rows[i] = { ...s, id };
      else rows.push({ ...s, id });
      return id;
    }),
    deleteSnippet: vi.fn(async (id: string) => {
      const i = rows.findIndex((r) => r.id === id);
      if (i >= 0) rows.splice(i, 1);
    }),
  };
  return { api, rows };
}

describe('trigger trimming', () => {
  it.each([
    ['deploy', 'deploy'],
    ['#deploy', 'deploy'],
    ['##deploy', '#deploy'],
    ['  #up  ', 'up'],
    ['#', ''],
    ['   ', ''],
  ])('%j is stored as %j', (text, want) => {
    expect(normaliseTrigger(text)).toBe(want);
  });

  it.each([
    [{ trigger: '  ', command: 'ls', description: '' }, 'shortcodes.error.triggerRequired'],
    [{ trigger: '#', command: 'ls', description: '' }, 'shortcodes.error.triggerRequired'],
    [{ trigger: 'up', command: '   ', description: 'x' }, 'shortcodes.error.commandRequired'],
  ])('%j is refused with %s', (fields, key) => {
    expect(snippetFromFields(fields)).toEqual({ error: key });
  });

  it('trims every field and allows an empty description', () => {
    expect(snippetFromFields({ trigger: ' ##deploy ', command: ' make deploy ', description: '  ' })).toEqual({
      snippet: { trigger: '#deploy', command: 'make deploy', description: '' },
    });
  });
});

describe('snippets panel', () => {
  it('adds without an id, reloads and empties the row; a duplicate shows the store error and keeps the fields', async () => {
    const { api, rows } = fakeStore();
    const p = createSnippetsPanel(api);
    await p.load();
    expect(get(p.state).loading).toBe(false);
    p.setAdd({ trigger: '##deploy', command: 'make deploy', description: ' ship it ' });
    await p.add();
    expect(api.saveSnippet).toHaveBeenCalledWith({ trigger: '#deploy', command: 'make deploy', description: 'ship it' });
    expect(rows).toHaveLength(1);
    expect(get(p.state).list.map((s) => s.trigger)).toEqual(['#deploy']);
    expect(get(p.state).add).toEqual({ trigger: '', description: '', command: '' });

    p.setAdd({ trigger: '##deploy', command: 'other' });
    await p.add();
    expect(get(p.state).addError).toEqual({ text: 'save snippet: UNIQUE constraint failed: snippets.trigger' });
    expect(get(p.state).add.trigger).toBe('##deploy');
    expect(get(p.state).addSaving).toBe(false);
  });

  it('shows the catalogue text for a failure without a message', async () => {
    const { api } = fakeStore();
    api.saveSnippet = vi.fn(async () => Promise.reject({}));
    const p = createSnippetsPanel(api);
    p.setAdd({ trigger: 'x', command: 'y' });
    await p.add();
    expect(get(p.state).addError).toEqual({ key: 'shortcodes.error.saveFailed' });
  });

  it('edits in place keeping the id; one row at a time', async () => {
    const { api, rows } = fakeStore();
    const p = createSnippetsPanel(api);
    p.setAdd({ trigger: 'a', command: 'echo a' });
    await p.add();
    p.setAdd({ trigger: 'b', command: 'echo b' });
    await p.add();
    const [a, b] = get(p.state).list;
    p.startEdit(a);
    p.startEdit(b);
    expect(get(p.state).editingId).toBe(b.id);
    await p.saveEdit();
    expect(rows).toHaveLength(2);
    expect(get(p.state).editingId).toBeNull();
    expect(api.saveSnippet).toHaveBeenLastCalledWith({ id: b.id, trigger: 'b', command: 'echo b', description: '' });

    p.startEdit(b);
    p.setEdit({ trigger: 'a' });
    await p.saveEdit();
    expect(get(p.state).editError).toEqual({ text: 'save snippet: UNIQUE constraint failed: snippets.trigger' });
    expect(get(p.state).editingId).toBe(b.id);
    p.setEdit({ trigger: '#c', command: '  ' });
    await p.saveEdit();
    expect(get(p.state).editError).toEqual({ key: 'shortcodes.error.commandRequired' });
    p.cancelEdit();
    expect(get(p.state).editingId).toBeNull();
    expect(rows.find((r) => r.id === b.id)?.trigger).toBe('b');
  });

  it('deletes at once; deleting the row being edited ends edit mode; a failed delete is not shown', async () => {
    const { api } = fakeStore();
    const p = createSnippetsPanel(api);
    p.setAdd({ trigger: 'a', command: 'echo a' });
    await p.add();
    const [a] = get(p.state).list;
    p.startEdit(a);
    await p.remove(a.id!);
    expect(get(p.state).editingId).toBeNull();
    expect(get(p.state).list).toEqual([]);
    api.deleteSnippet = vi.fn(async () => {
      throw new Error('locked');
    });
    await p.remove('zz');
    expect(get(p.state).addError).toBeNull();
  });

  it('shows an empty list when the first listing fails', async () => {
    const p = createSnippetsPanel({
      listSnippets: async () => {
        throw new Error('no db');
      },
      saveSnippet: async () => '',
      deleteSnippet: async () => {},
    });
    await p.load();
    expect(get(p.state)).toMatchObject({ loading: false, list: [] });
  });
});
