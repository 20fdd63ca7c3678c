// The issue report form's rules: categories, validation, the request sent,
// and how the environment is shown.

import { getAppEnvironment, reportIssue } from '../bridge/services';
import type { IconName } from '../ui/icons';

export const CATEGORIES: readonly { value: string; label: string; icon: IconName }[] = [
  { value: 'bug', label: 'Bug', icon: 'bug' },
  { value: 'feature', label: 'Feature', icon: 'lightbulb' },
  { value: 'performance', label: 'Performance', icon: 'zap' },
  { value: 'ux', label: 'UX / Design', icon: 'swatch' },
  { value: 'docs', label: 'Docs', icon: 'file' },
];

export interface ReportForm {
  category: string;
  summary: string;
  description: string;
  steps: string;
  expected: string;
  actual: string;
  email: string;
  includeOs: boolean;
  includeArch: boolean;
}

export function initialForm(): ReportForm {
  return { category: 'bug', summary: '', description: '', steps: '', expected: '', actual: '', email: '', includeOs: true, includeArch: true };
}

/** The first validation message, or '' when the form may be sent. */
export function validateReport(f: ReportForm): string {
  if (!f.summary.trim()) return 'Please enter a summary.';
  if (!f.description.trim()) return 'Please describe the issue.';
  return '';
}

export interface IssueReportRequest {
  title: string;
  category: string;
  description: string;
  steps: string;
  expected: string;
  actual: string;
  reporter_email: string;
  include_os: boolean;
  include_arch: boolean;
  [key: string]: string | boolean;
}

/** The request with every text stripped of surrounding blanks. */
export function reportRequest(f: ReportForm): IssueReportRequest {
  return {
    title: f.summary.trim(),
    category: f.category,
    description: f.description.trim(),
    steps: f.steps.trim(),
    expected: f.expected.trim(),
    actual: f.actual.trim(),
    reporter_email: f.email.trim(),
    include_os: f.includeOs,
    include_arch: f.includeArch,
  };
}

/** Validates and sends; resolves with '' on success or the text for the red box. */
export async function submitReport(f: ReportForm, send: (r: IssueReportRequest) => Promise<unknown> = reportIssue): Promise<string> {
  const invalid = validateReport(f);
  if (invalid) return invalid;
  try {
    await send(reportRequest(f));
    return '';
  } catch (err) {
    return err instanceof Error ? err.message : 'Failed to submit. Please try again.';
  }
}

export interface AppEnvironment {
  source: string;
  app_version: string;
  os: string;
  arch: string;
}

/** The environment record, or null when it cannot be read. */
export async function readEnvironment(read: () => Promise<unknown> = getAppEnvironment): Promise<AppEnvironment | null> {
  try {
    const env = (await read()) as Partial<AppEnvironment> | null;
    if (!env || typeof env !== 'object') return null;
    return { source: env.source ?? '', app_version: env.app_version ?? '', os: env.os ?? '', arch: env.arch ?? '' };
  } catch {
    return null;
  }
}

export function osLabel(os: string | undefined): string {
  if (!os) return '—';
  if (os === 'darwin') return 'macOS';
  if (os === 'windows') return 'Windows';
  return 'Linux';
}
