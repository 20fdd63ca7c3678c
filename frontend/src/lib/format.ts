import type { Host } from './bridge';

/** "user@host:port", with IPv6 addresses in brackets and no "user@" when there is no user. */
export function hostAddress(h: Pick<Host, 'host' | 'port' | 'username'>): string {
  const host = h.host.includes(':') && !h.host.startsWith('[') ? `[${h.host}]` : h.host;
  const user = h.username ? `${h.username}@` : '';
  const port = h.port ? `:${h.port}` : '';
  return `${user}${host}${port}`;
}
