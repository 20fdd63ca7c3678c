// The language mode of a file, chosen by its extension.

import { cpp } from '@codemirror/lang-cpp';
import { css } from '@codemirror/lang-css';
import { go } from '@codemirror/lang-go';
import { html } from '@codemirror/lang-html';
import { java } from '@codemirror/lang-java';
import { javascript } from '@codemirror/lang-javascript';
import { json } from '@codemirror/lang-json';
import { markdown } from '@codemirror/lang-markdown';
import { python } from '@codemirror/lang-python';
import { rust } from '@codemirror/lang-rust';
import { sql, StandardSQL } from '@codemirror/lang-sql';
import { xml } from '@codemirror/lang-xml';
import { yaml } from '@codemirror/lang-yaml';
import { StreamLanguage } from '@codemirror/language';
import { shell } from '@codemirror/legacy-modes/mode/shell';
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

/** The editor extension of a language. */
export function languageExtension(name: LanguageName): Extension {
  switch (name) {
    case 'javascript':
      return javascript();
    case 'jsx':
      return javascript({ jsx: true });
    case 'typescript':
      return javascript({ typescript: true });
    case 'tsx':
      return javascript({ typescript: true, jsx: true });
    case 'python':
      return python();
    case 'css':
      return css();
    case 'html':
      return html();
    case 'json':
      return json();
    case 'xml':
      return xml();
    case 'sql':
      return sql({ dialect: StandardSQL });
    case 'markdown':
      return markdown();
    case 'cpp':
      return cpp();
    case 'java':
      return java();
    case 'rust':
      return rust();
    case 'go':
      return go();
    case 'shell':
      return StreamLanguage.define(shell);
    case 'yaml':
      return yaml();
  }
}
