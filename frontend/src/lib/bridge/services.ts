// Application services: lock password, integration, version and issue report,
// the desktop window, and the page's answers to native dialogs in browser mode.

import { call, flag, none, subscribe } from './core';
import type { JsonObject, VersionInfo } from './types';

export const setSecurePassword = (password: string) => none('SetSecurePassword', password);
export const verifySecurePassword = (password: string) => flag('VerifySecurePassword', password);
export const setKelvorDBIntegration = (enabled: boolean) => none('SetKelvorDBIntegration', enabled);
export const getVersionInfo = () => call<VersionInfo | null>('GetVersionInfo');
export const checkForUpdate = () => call<VersionInfo | null>('CheckForUpdate');
export const getAppEnvironment = () => call<JsonObject | null>('GetAppEnvironment');
export const reportIssue = (report: JsonObject) => call<unknown>('ReportIssue', report);

/** Answers a "dialog:request" event; an empty path means the user cancelled. */
export const dialogResponse = (requestId: string, path: string) => none('DialogResponse', requestId, path);
/** "dialog:request": the back end needs a path from the user (browser mode). */
export const onDialogRequest = (fn: (req: unknown) => void) => subscribe('dialog:request', fn);

// The desktop window (unknown methods in browser mode).
export const windowIsFullscreen = () => flag('WindowIsFullscreen');
export const windowToggleMaximise = () => none('WindowToggleMaximise');
export const windowStartDrag = () => none('WindowStartDrag');
export const browserOpenURL = (url: string) => none('BrowserOpenURL', url);
