// tmux commands the tab bar and menus issue for a host's session.

import { ignoring } from '../bridge/errors';
import { tmuxSplitWindow } from '../bridge/tmux';

/** Splits the session's current window on the server; a failure changes nothing and is only logged. */
export function splitTmuxWindow(hostId: string, session: string): Promise<void> {
  return tmuxSplitWindow(hostId, session).catch(ignoring(`split the tmux window of session ${session}`));
}
