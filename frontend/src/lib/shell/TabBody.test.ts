import { render, screen } from '@testing-library/svelte';
import { describe, expect, it } from 'vitest';
import type { Tab } from '../stores/tabs';
import TabBody from './TabBody.svelte';
import { hasTabView, tabViewTypes } from './tabViews';

const tab = (type: string): Tab => ({ id: `tab-${type}`, type, title: type, hostId: 'h1', dirty: false });

describe('TabBody and the tab-view registry', () => {
  it('registers a view for every tab type the page opens', () => {
    for (const t of ['terminal', 'home', 'sftp', 'editor', 'forward', 'shortcodes', 'issueReport']) expect(hasTabView(t)).toBe(true);
    expect(tabViewTypes()).toHaveLength(7);
    expect(hasTabView('toString')).toBe(false);
  });

  it.each([
    ['sftp', 'sftp-view'],
    ['editor', 'editor-view'],
    ['forward', 'forwards-view'],
    ['shortcodes', 'snippets-view'],
    ['issueReport', 'issue-report-view'],
  ])('draws the %s view with the tab and its visibility', async (type, testId) => {
    render(TabBody, { tab: tab(type), visible: true });
    const view = await screen.findByTestId(testId);
    expect(view.dataset.tabId).toBe(`tab-${type}`);
    expect(view.dataset.visible).toBe('1');
  });

  it('says so for a type it cannot show, instead of an empty body', () => {
    render(TabBody, { tab: tab('hologram'), visible: true });
    expect(screen.getByTestId('tab-unknown').textContent).toContain('cannot show this tab');
  });
});
