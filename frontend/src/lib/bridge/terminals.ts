// Remote and local terminals.

import { call, none } from './core';

/** Opens a shell (a pseudo-terminal) on the host; resolves with the terminal id. */
export const openTerminal = (hostId: string, cols: number, rows: number) => call<string>('OpenTerminal', hostId, cols, rows);
export const terminalInput = (terminalId: string, text: string) => none('TerminalInput', terminalId, text);
export const terminalResize = (terminalId: string, cols: number, rows: number) =>
  none('TerminalResize', terminalId, cols, rows);
export const closeTerminal = (terminalId: string) => none('CloseTerminal', terminalId);
/** The event that carries a terminal's output. */
export const terminalDataEvent = (terminalId: string) => `terminal:data:${terminalId}`;
