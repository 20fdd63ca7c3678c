import { render, screen, waitFor } from '@testing-library/svelte';
import { EditorView as CodeMirror } from '@codemirror/view';
import { beforeEach, describe, expect, it } from 'vitest';
import { Bridge } from '../bridge';
import { useBridge } from '../bridge/api';
import { MemoryTransport } from '../bridge/testing';
import { settingsStore } from '../stores/settings';
import { tabStore } from '../stores/tabs';
import Editor from './Editor.svelte';

let files: Record<string, string>;

beforeEach(() => {
  files = { '/srv/app.py': 'print(1)\n' };
  useBridge(
    new Bridge(
      () =>
        new MemoryTransport({
          SFTPReadFile: (_h: string, p: string) => {
            if (!(p in files)) throw new Error(`stat ${p}: no such file`);
            return files[p];
          },
          SFTPWriteFile: (_h: string, p: string, text: string) => {
            files[p] = text;
            return null;
          },
        }),
    ),
  );
  settingsStore.remember('editorTheme', 'one-dark');
  settingsStore.remember('editorKeymap', 'default');
});

function open(path: string) {
  const id = tabStore.open({ type: 'editor', hostId: 'h1', title: path.split('/').pop()!, remotePath: path });
  const tab = tabStore.snapshot().tabs.find((t) => t.id === id)!;
  render(Editor, { tab, visible: true });
  return id;
}

const widget = () => CodeMirror.findFromDOM(screen.getByTestId('editor-widget').querySelector('.cm-editor') as HTMLElement)!;

describe('Editor', () => {
  it('a change marks the tab; a theme change builds the editor again with the text and the mark kept', async () => {
    const id = open('/srv/app.py');
    await waitFor(() => expect(screen.getByTestId('editor').dataset.ready).toBe('1'));
    const first = widget();
    first.dispatch({ changes: { from: first.state.doc.length, insert: 'print(2)\n' } });
    await waitFor(() => expect(screen.getByTestId('editor-unsaved').textContent).toBe('● Unsaved'));
    expect(tabStore.snapshot().tabs.find((t) => t.id === id)?.dirty).toBe(true);

    settingsStore.remember('editorTheme', 'dracula');
    await waitFor(() => expect(widget()).not.toBe(first));
    expect(widget().state.doc.toString()).toBe('print(1)\nprint(2)\n');
    expect(screen.getByTestId('editor-unsaved')).toBeTruthy();
    expect(screen.getByTestId('editor').style.getPropertyValue('--ed-bg')).toBe('#282a36');

    screen.getByTestId('editor-save').click();
    await waitFor(() => expect(screen.queryByTestId('editor-unsaved')).toBeNull());
    expect(files['/srv/app.py']).toBe('print(1)\nprint(2)\n');
    expect(tabStore.snapshot().tabs.find((t) => t.id === id)?.dirty).toBe(false);
  });

  it('a failed read shows its text and no editor', async () => {
    open('/srv/missing.txt');
    await waitFor(() => expect(screen.getByTestId('editor-error').textContent).toContain('stat /srv/missing.txt: no such file'));
    expect(screen.queryByTestId('editor-widget')).toBeNull();
    expect((screen.getByTestId('editor-save') as HTMLButtonElement).disabled).toBe(true);
  });
});
