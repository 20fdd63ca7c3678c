// Ctrl+S (Cmd+S) anywhere in the window saves every editor tab with unsaved
// changes: one listener, taken before any widget sees the key.

type Saver = () => void;
const savers = new Set<Saver>();

/** Whether a key press is the save key. */
export function isSaveKey(e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>): boolean {
  return (e.ctrlKey || e.metaKey) && !e.altKey && !e.shiftKey && e.key.toLowerCase() === 's';
}

function onkeydown(e: KeyboardEvent) {
  if (!isSaveKey(e) || savers.size === 0) return;
  e.preventDefault();
  e.stopPropagation();
  for (const save of [...savers]) save();
}

/** Runs save on every save key until the returned function is called. */
export function onSaveKey(save: Saver): () => void {
  if (savers.size === 0) window.addEventListener('keydown', onkeydown, true);
  savers.add(save);
  return () => {
    savers.delete(save);
    if (savers.size === 0) window.removeEventListener('keydown', onkeydown, true);
  };
}
