// The language mode of a file, chosen by its extension.

import { StreamLanguage } from '@codemirror/language';
import type { Extension } from '@codemirror/state';

export type LanguageName =
  | 'javascript'
  | 'jsx'
  | 'typescript'
  | 'tsx'
  | 'python'
  | 'css'
  | 'html'
  | 'json'
  | 'xml'
  | 'sql'
  | 'markdown'
  | 'cpp'
  | 'java'
  | 'rust'
  | 'go'
  | 'shell'
  | 'yaml';

const BY_EXTENSION: Record<string, LanguageName> = {
  js: 'javascript',
  mjs: 'javascript',
  cjs: 'javascript',
  jsx: 'jsx',
  ts: 'typescript',
  tsx: 'tsx',
  py: 'python',
  css: 'css',
  scss: 'css',
  less: 'css',
  html: 'html',
  htm: 'html',
  svelte: 'html',
  vue: 'html',
  json: 'json',
  jsonc: 'json',
  xml: 'xml',
  svg: 'xml',
  sql: 'sql',
  md: 'markdown',
  markdown: 'markdown',
  c: 'cpp',
  cc: 'cpp',
  cpp: 'cpp',
  cxx: 'cpp',
  h: 'cpp',
  hpp: 'cpp',
  java: 'java',
  kt: 'java',
  rs: 'rust',
  go: 'go',
  sh: 'shell',
  bash: 'shell',
  zsh: 'shell',
  fish: 'shell',
  yml: 'yaml',
  yaml: 'yaml',
};

/** The text after the last "." of the path, lower-cased; the whole path when it has none. */
export function extensionOf(path: string): string {
  const i = path.lastIndexOf('.');
  return (i < 0 ? path : path.slice(i + 1)).toLowerCase();
}

/** The language of a remote path; null for plain text. */
export function languageFor(path: string): LanguageName | null {
  const ext = extensionOf(path);
  return Object.hasOwn(BY_EXTENSION, ext) ? BY_EXTENSION[ext] : null;
}

/** The editor extension of a language; each mode is loaded when first needed. */
export async function languageExtension(name: LanguageName): Promise<Extension> {
  switch (name) {
    case 'javascript':
      return (await import('@codemirror/lang-javascript')).javascript();
    case 'jsx':
      return (await import('@codemirror/lang-javascript')).javascript({ jsx: true });
    case 'typescript':
      return (await import('@codemirror/lang-javascript')).javascript({ typescript: true });
    case 'tsx':
      return (await import('@codemirror/lang-javascript')).javascript({ typescript: true, jsx: true });
    case 'python':
      return (await import('@codemirror/lang-python')).python();
    case 'css':
      return (await import('@codemirror/lang-css')).css();
    case 'html':
      return (await import('@codemirror/lang-html')).html();
    case 'json':
      return (await import('@codemirror/lang-json')).json();
    case 'xml':
      return (await import('@codemirror/lang-xml')).xml();
    case 'sql': {
      const { sql, StandardSQL } = await import('@codemirror/lang-sql');
      return sql({ dialect: StandardSQL });
    }
    case 'markdown':
      return (await import('@codemirror/lang-markdown')).markdown();
    case 'cpp':
      return (await import('@codemirror/lang-cpp')).cpp();
    case 'java':
      return (await import('@codemirror/lang-java')).java();
    case 'rust':
      return (await import('@codemirror/lang-rust')).rust();
    case 'go':
      return (await import('@codemirror/lang-go')).go();
    case 'shell':
      return StreamLanguage.define((await import('@codemirror/legacy-modes/mode/shell')).shell);
    case 'yaml':
      return (await import('@codemirror/lang-yaml')).yaml();
  }
}

/** The language extension for a remote path; null for plain text. */
export function languageOf(path: string): Promise<Extension | null> {
  const name = languageFor(path);
  return name ? languageExtension(name) : Promise.resolve(null);
}
