import { describe, expect, it } from 'vitest';
import { extensionOf, languageExtension, languageFor, languageOf, type LanguageName } from './languages';

describe('languageFor', () => {
  it.each<[string, LanguageName | null]>([
    ['/srv/app.js', 'javascript'],
    ['/srv/app.mjs', 'javascript'],
    ['/srv/app.cjs', 'javascript'],
    ['/srv/App.jsx', 'jsx'],
    ['/srv/a.ts', 'typescript'],
    ['/srv/a.tsx', 'tsx'],
    ['/srv/a.py', 'python'],
    ['/srv/a.scss', 'css'],
    ['/srv/a.less', 'css'],
    ['/srv/index.htm', 'html'],
    ['/srv/App.svelte', 'html'],
    ['/srv/App.vue', 'html'],
    ['/srv/tsconfig.jsonc', 'json'],
    ['/srv/logo.svg', 'xml'],
    ['/srv/q.sql', 'sql'],
    ['/srv/NOTES.MD', 'markdown'],
    ['/srv/x.markdown', 'markdown'],
    ['/srv/x.c', 'cpp'],
    ['/srv/x.hpp', 'cpp'],
    ['/srv/x.kt', 'java'],
    ['/srv/x.rs', 'rust'],
    ['/srv/x.go', 'go'],
    ['/etc/profile.d/x.sh', 'shell'],
    ['/root/config.fish', 'shell'],
    ['/srv/ci.YML', 'yaml'],
    ['/srv/Makefile', null],
    ['/root/.bashrc', null],
    ['/srv/notes.txt', null],
    ['/srv/archive.tar.gz', null],
    ['/srv/constructor', null],
    ['/srv/x.toString', null],
  ])('%s → %s', (path, lang) => expect(languageFor(path)).toBe(lang));

  it('takes a path without "." whole', () => {
    expect(extensionOf('/srv/Makefile')).toBe('/srv/makefile');
    expect(extensionOf('/home/a.b/Makefile')).toBe('b/makefile');
  });

  it('every language loads an editor extension; plain text has none', async () => {
    for (const name of ['javascript', 'jsx', 'typescript', 'tsx', 'python', 'css', 'html', 'json', 'xml', 'sql', 'markdown', 'cpp', 'java', 'rust', 'go', 'shell', 'yaml'] as const) {
      expect(await languageExtension(name)).toBeTruthy();
    }
    expect(await languageOf('/srv/Makefile')).toBeNull();
  });
});
