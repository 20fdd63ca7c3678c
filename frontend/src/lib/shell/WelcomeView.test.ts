import { render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { setLanguage } from '../i18n';
import WelcomeView from './WelcomeView.svelte';

afterEach(async () => {
  await setLanguage('en');
});

describe('WelcomeView', () => {
  it('speaks the chosen language, English by default', async () => {
    const cases = [
      { lang: 'en', line: 'built for developers who move quickly', button: 'Browse Hosts' },
      { lang: 'ja', line: '素早く動く開発者のために', button: 'ホストを表示' },
    ];
    for (const c of cases) {
      await setLanguage(c.lang);
      const view = render(WelcomeView);
      await tick();
      expect(screen.getByText(c.line)).toBeTruthy();
      expect(screen.getByTestId('welcome-browse').textContent?.trim()).toBe(c.button);
      view.unmount();
    }
  });
});
