// tmux on a connected host.

import { call, flag, list, none } from './core';
import type { TmuxActiveWindow, TmuxSession } from './types';

export const tmuxAvailable = (hostId: string) => flag('TmuxAvailable', hostId);
export const tmuxListSessions = (hostId: string) => list<TmuxSession>('TmuxListSessions', hostId);
export const tmuxNewSession = (hostId: string, name: string) => none('TmuxNewSession', hostId, name);
export const tmuxKillSession = (hostId: string, name: string) => none('TmuxKillSession', hostId, name);
export const tmuxRenameSession = (hostId: string, from: string, to: string) => none('TmuxRenameSession', hostId, from, to);
/** Attaches a terminal to the session; resolves with the terminal id. */
export const tmuxAttachSession = (hostId: string, session: string, cols: number, rows: number) =>
  call<string>('TmuxAttachSession', hostId, session, cols, rows);
export const tmuxSplitWindow = (hostId: string, session: string) => none('TmuxSplitWindow', hostId, session);
export const tmuxGetActiveWindow = (hostId: string, session: string) =>
  call<TmuxActiveWindow | null>('TmuxGetActiveWindow', hostId, session);
