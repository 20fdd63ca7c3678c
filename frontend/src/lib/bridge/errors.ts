// Failures, normalised at the bridge's edge and shown through one path.

import { errorMessage } from './frames';
import { notify } from '../stores/notifications';

/** The text to show for a failed call: its `message` when it has one, else the value as text. */
export function errorText(err: unknown): string {
  if (err !== null && typeof err === 'object' && 'message' in err && typeof err.message === 'string') {
    return err.message;
  }
  return typeof err === 'string' ? err : errorMessage(err);
}

/** "context: cause", the way every failure reads. */
export function contextText(context: string, err: unknown): string {
  const cause = errorText(err);
  return context ? (cause ? `${context}: ${cause}` : context) : cause;
}

/** Shows a failure to the user (an error notification) and logs it with its context. */
export function reportError(context: string, err: unknown): void {
  const message = contextText(context, err);
  console.error(message, err);
  notify({ kind: 'error', message });
}

/** For failures that change nothing the user would notice: logged with their context, not shown. */
export function logIgnored(context: string, err: unknown): void {
  console.warn(contextText(context, err));
}

/** A handler for a promise's rejection: `p.catch(reporting('save host'))`. */
export const reporting = (context: string) => (err: unknown) => reportError(context, err);

/** As reporting, for failures that are only logged. */
export const ignoring = (context: string) => (err: unknown) => logIgnored(context, err);
