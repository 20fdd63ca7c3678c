import { describe, expect, it, vi } from 'vitest';
import { initialForm, osLabel, readEnvironment, reportRequest, submitReport, validateReport } from './issueReport';

const form = (extra = {}) => ({ ...initialForm(), summary: 'Crash', description: 'It crashed', ...extra });

describe('issue report', () => {
  it('starts as a bug report with both flags on', () => {
    expect(initialForm()).toMatchObject({ category: 'bug', includeOs: true, includeArch: true, summary: '' });
  });

  it.each([
    [{ summary: '   ' }, 'Please enter a summary.'],
    [{ summary: '', description: '' }, 'Please enter a summary.'],
    [{ description: ' \n\t' }, 'Please describe the issue.'],
    [{}, ''],
  ])('validates %j', (extra, want) => expect(validateReport(form(extra))).toBe(want));

  it('trims every text and carries the flags', () => {
    const r = reportRequest(form({ summary: '  Crash  ', steps: '\n1. Open\n', email: ' a@b.example ', includeOs: false, includeArch: false, category: 'ux' }));
    expect(r).toEqual({
      title: 'Crash',
      category: 'ux',
      description: 'It crashed',
      steps: '1. Open',
      expected: '',
      actual: '',
      reporter_email: 'a@b.example',
      include_os: false,
      include_arch: false,
    });
  });

  it('sends nothing when invalid; failure texts', async () => {
    const send = vi.fn(async () => null);
    expect(await submitReport(form({ summary: ' ' }), send)).toBe('Please enter a summary.');
    expect(send).not.toHaveBeenCalled();
    expect(await submitReport(form(), send)).toBe('');
    expect(send).toHaveBeenCalledTimes(1);
    expect(await submitReport(form(), () => Promise.reject(new Error('issue report: server returned 422: bad')))).toBe(
      'issue report: server returned 422: bad',
    );
    expect(await submitReport(form(), () => Promise.reject('nope'))).toBe('Failed to submit. Please try again.');
  });

  it('reads the environment; a failure leaves it unknown', async () => {
    expect(await readEnvironment(async () => ({ source: 'kelvor-ssh', app_version: 'v1.0.4', os: 'linux', arch: 'amd64' }))).toEqual({
      source: 'kelvor-ssh',
      app_version: 'v1.0.4',
      os: 'linux',
      arch: 'amd64',
    });
    expect(await readEnvironment(() => Promise.reject(new Error('x')))).toBeNull();
  });

  it.each([
    ['darwin', 'macOS'],
    ['windows', 'Windows'],
    ['linux', 'Linux'],
    ['freebsd', 'Linux'],
    ['', '—'],
  ])('os %s reads %s', (os, want) => expect(osLabel(os)).toBe(want));
});
