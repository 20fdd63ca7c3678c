// The update check: version information at once, one update check 3 s later.

import { ignoring } from '../bridge/errors';
import * as api from '../bridge/services';
import type { VersionInfo } from '../bridge/types';

export const UPDATE_CHECK_DELAY_MS = 3000;

/** The product's web page, which the status bar's update notice opens. */
export const PRODUCT_PAGE_URL = 'https://kelvor.app';

export interface UpdateApi {
  getVersionInfo(): Promise<VersionInfo | null>;
  checkForUpdate(): Promise<VersionInfo | null>;
}

/** Hands every non-empty answer to onInfo; failures are only logged. Returns a cancel function. */
export function startUpdateSchedule(
  onInfo: (info: VersionInfo) => void,
  backend: UpdateApi = api,
  delayMs = UPDATE_CHECK_DELAY_MS,
): () => void {
  let cancelled = false;
  const take = (info: VersionInfo | null) => {
    if (!cancelled && info && typeof info === 'object') onInfo(info);
  };
  backend.getVersionInfo().then(take, ignoring('read the version information'));
  const timer = setTimeout(() => backend.checkForUpdate().then(take, ignoring('check for an update')), delayMs);
  return () => {
    cancelled = true;
    clearTimeout(timer);
  };
}

/** " (v1.2.0)" after the notice when the answer names the version offered; '' when it does not. */
export function offeredVersionSuffix(info: VersionInfo | null | undefined): string {
  const v = String(info?.latestVersion ?? '').trim();
  if (!v) return '';
  return ` (${/^v/i.test(v) ? v : `v${v}`})`;
}
