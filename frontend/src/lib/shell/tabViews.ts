// The tab-view registry: each tab type maps to one view component, loaded on
// first use. A view gets the tab record and whether it is on screen; views of
// hidden tabs stay mounted (a terminal keeps its widget).

import type { Component } from 'svelte';
import type { Tab, TabType } from '../stores/tabs';

export interface TabViewProps {
  tab: Tab;
  visible: boolean;
}

export type TabViewModule = { default: Component<TabViewProps> };
export type TabViewLoader = () => Promise<TabViewModule>;

// Each feature owns its view file; the registry only names it.
const loaders: Record<string, TabViewLoader> = {
  // The welcome view takes no props: it ignores the tab and stays the same when hidden.
  home: () => import('./WelcomeView.svelte') as unknown as Promise<TabViewModule>,
  terminal: () => import('../terminal/lazy').then((m) => m.loadTerminalView()),
  sftp: () => import('../files/SftpView.svelte'),
  editor: () => import('../editor/EditorView.svelte'),
  forward: () => import('../forwards/ForwardsView.svelte'),
  shortcodes: () => import('../snippets/SnippetsView.svelte'),
  issueReport: () => import('../dialogs/IssueReportView.svelte'),
};

const loading = new Map<string, Promise<TabViewModule>>();

/** Whether a view is registered for the type. */
export function hasTabView(type: TabType): boolean {
  return Object.hasOwn(loaders, type);
}

/** The view module for the type (one promise per type; a failed load is tried again next time), or null when none is registered. */
export function loadTabView(type: TabType): Promise<TabViewModule> | null {
  if (!hasTabView(type)) return null;
  let p = loading.get(type);
  if (!p) {
    p = loaders[type]().catch((err) => {
      loading.delete(type);
      throw err;
    });
    loading.set(type, p);
  }
  return p;
}

/** The registered tab types. */
export function tabViewTypes(): string[] {
  return Object.keys(loaders);
}
