// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { importLines, structureFaults } from './structure';

// Every source of the page as text, keyed "/src/lib/...".
const sources = import.meta.glob(['/src/**/*.ts', '/src/**/*.svelte', '!/src/**/*.test.ts'], {
  query: '?raw',
  import: 'default',
  eager: true,
}) as Record<string, string>;

describe('page structure', () => {
  it('no component imports the bridge API and no ui/ primitive imports a store or the bridge', () => {
    const files = Object.entries(sources);
    expect(files.length).toBeGreaterThan(50);
    expect(files.some(([f, text]) => f === '/src/lib/shell/TabBody.svelte' && text.includes('loadTabView'))).toBe(true);
    const faults = files.flatMap(([f, text]) => structureFaults(f.slice(1), text));
    expect(faults).toEqual([]);
  });

  it.each([
    ['src/lib/shell/X.svelte', "  import * as api from '../bridge/api';", 1],
    ['src/lib/hosts/X.svelte', "  import { saveHost } from '../bridge/hosts';", 1],
    ['src/UiRoot.svelte', "  import { useBridge } from './lib/bridge/core';", 1],
    ['src/lib/files/X.svelte', "  const m = await import('../bridge/files');", 1],
    ['src/lib/shell/X.svelte', "  import type { Host } from '../bridge/types';", 0],
    ['src/lib/shell/X.svelte', "  import type { Bridge } from '../bridge/client';", 0],
    ['src/lib/shell/X.svelte', "  import { errorText } from '../bridge/errors';", 0],
    ['src/lib/bridge/X.svelte', "  import * as api from './api';", 0],
    ['src/lib/hosts/connect.ts', "import * as api from '../bridge/hosts';", 0],
    ['src/lib/ui/X.svelte', "  import { hostStore } from '../stores/hosts';", 1],
    ['src/lib/ui/x.ts', "import { notify } from '../stores/notifications';", 1],
    ['src/lib/ui/x.ts', "export { listHosts } from '../bridge/hosts';", 1],
    ['src/lib/ui/X.svelte', "  import { errorText } from '../bridge/errors';", 1],
    ['src/lib/ui/X.svelte', "  import type { FileEntry } from '../bridge/types';", 0],
    ['src/lib/ui/X.svelte', "  import Icon from './Icon.svelte';", 0],
    ['src/lib/ui/X.svelte', "  import { remFor } from '../shell/zoom';", 0],
  ])('%s with %s has %i fault(s)', (file, line, count) => {
    expect(structureFaults(file, `<script lang="ts">\n${line}\n</script>\n`)).toHaveLength(count);
  });

  it('reads static, re-export, multi-line and dynamic imports, and skips plain exports', () => {
    const src = [
      "import a from './a';",
      "import type { B } from './b';",
      'import {\n  c,\n  d,\n} from "./cd";',
      "export * from './e';",
      "export type { F } from './f';",
      'export const g = 1;',
      "const h = () => import('./h.svelte');",
      "import './side-effect.css';",
    ].join('\n');
    expect(importLines(src)).toEqual([
      { specifier: './a', typeOnly: false },
      { specifier: './b', typeOnly: true },
      { specifier: './cd', typeOnly: false },
      { specifier: './e', typeOnly: false },
      { specifier: './f', typeOnly: true },
      { specifier: './side-effect.css', typeOnly: false },
      { specifier: './h.svelte', typeOnly: false },
    ]);
  });
});
