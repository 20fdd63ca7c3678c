// Tabs with unsaved changes are not closed without a question: the tab's ×,
// its menu and Ctrl+W ask first, and so does leaving the page.

import { confirmDialog } from '../stores/dialogs';
import { panelOf, tabStore, type Tab } from '../stores/tabs';

/** The question for the dirty tabs among those about to close; null when none is dirty. */
export function discardQuestion(tabs: readonly Tab[]): string | null {
  const dirty = tabs.filter((t) => t.dirty);
  if (dirty.length === 0) return null;
  return `Discard unsaved changes to ${dirty.map((t) => t.title).join(', ')}?`;
}

/** Runs close once the user agreed to lose the unsaved changes of these tabs (at once when none has any). */
export async function closeAsking(tabs: readonly Tab[], close: () => void): Promise<boolean> {
  const question = discardQuestion(tabs);
  if (question !== null) {
    const ok = await confirmDialog({ title: question, confirmLabel: 'Discard', cancelLabel: 'Cancel', danger: true, testId: 'discard-confirm' });
    if (!ok) return false;
  }
  close();
  return true;
}

type CloseKind = 'one' | 'others' | 'left' | 'right' | 'all';

/** The tabs a close command of the tab bar removes. */
export function tabsClosedBy(all: readonly Tab[], kind: CloseKind, id: string): Tab[] {
  const index = all.findIndex((t) => t.id === id);
  if (kind === 'all') return [...all];
  if (index < 0) return [];
  const panel = panelOf(all[index]);
  switch (kind) {
    case 'one':
      return [all[index]];
    case 'others':
      return all.filter((t) => t.id !== id);
    case 'left':
      return all.filter((t, i) => i < index && panelOf(t) === panel);
    case 'right':
      return all.filter((t, i) => i > index && panelOf(t) === panel);
  }
}

/** A close command of the tab bar or the menu, asked first when it would lose changes. */
export function requestClose(kind: CloseKind, id: string): Promise<boolean> {
  const tabs = tabsClosedBy(tabStore.snapshot().tabs, kind, id);
  return closeAsking(tabs, () => {
    if (kind === 'one') tabStore.close(id);
    else if (kind === 'others') tabStore.closeOthers(id);
    else if (kind === 'left') tabStore.closeToLeft(id);
    else if (kind === 'right') tabStore.closeToRight(id);
    else tabStore.closeAll();
  });
}

/**
 * The desktop window's close button and Quit: true to let the window close.
 * Asks once when editor tabs hold unsaved changes.
 */
export async function canQuit(): Promise<boolean> {
  const tabs = tabStore.snapshot().tabs;
  const dirty = tabs.filter((t) => t.dirty);
  if (dirty.length === 0) return true;
  return confirmDialog({
    title: `Quit and discard unsaved changes to ${dirty.map((t) => t.title).join(', ')}?`,
    confirmLabel: 'Discard and Quit',
    cancelLabel: 'Cancel',
    danger: true,
    testId: 'quit-confirm',
  });
}

let windowGuard = false;

/** Leaving or reloading the page with unsaved editor tabs asks once (the browser's own question). */
export function guardWindowClose(): void {
  if (windowGuard) return;
  windowGuard = true;
  // The desktop shell asks this before it closes the window.
  (window as unknown as { __kelvorCanQuit?: () => Promise<boolean> }).__kelvorCanQuit = canQuit;
  window.addEventListener('beforeunload', (e) => {
    if (tabStore.snapshot().tabs.some((t) => t.dirty)) {
      e.preventDefault();
      e.returnValue = '';
    }
  });
}
