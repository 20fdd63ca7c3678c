// @vitest-environment node
import { get, writable } from 'svelte/store';
import { describe, expect, it, vi } from 'vitest';
import { resumeConnections } from './startup';
import { createTmuxStore } from './tmux';

describe('resumeConnections', () => {
  it('asks TmuxAvailable for every host already connected, and only for those', async () => {
    const connectedIds = writable(new Set<string>());
    const hosts = { connectedIds, markConnected: vi.fn(async () => connectedIds.set(new Set(['a', 'b']))) };
    const tmux = createTmuxStore();
    const tmuxAvailable = vi.fn(async (id: string) => id === 'a');
    await resumeConnections({ hosts, tmux, tmuxAvailable });
    expect(tmuxAvailable.mock.calls.map((c) => c[0]).sort()).toEqual(['a', 'b']);
    expect(get(tmux.availability)).toEqual({ a: true, b: false });
  });

  it('leaves a host unknown when its answer fails, and the others as answered', async () => {
    const connectedIds = writable(new Set(['a', 'b']));
    const tmux = createTmuxStore();
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await resumeConnections({
      hosts: { connectedIds, markConnected: async () => {} },
      tmux,
      tmuxAvailable: async (id) => {
        if (id === 'a') throw new Error('session closed');
        return true;
      },
    });
    expect(get(tmux.availability)).toEqual({ b: true });
    expect(warn).toHaveBeenCalledWith(expect.stringContaining('session closed'));
  });
});
