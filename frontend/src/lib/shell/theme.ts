// The application theme on the document root: "theme-dark" or "theme-light".

const THEME_CLASSES = ['theme-dark', 'theme-light', 'dark', 'light'];

export function applyThemeClass(theme: string, root: HTMLElement = document.documentElement): void {
  root.classList.remove(...THEME_CLASSES);
  root.classList.add(`theme-${theme}`);
  const meta = document.querySelector('meta[name="color-scheme"]');
  meta?.setAttribute('content', theme === 'light' ? 'light' : 'dark');
}
