import { describe, expect, it } from 'vitest';
import { describeFilters, parseDialogRequest } from './request';

describe('parseDialogRequest', () => {
  it('reads every field', () => {
    const filters = [{ displayName: 'JSON', pattern: '*.json' }];
    expect(
      parseDialogRequest({ requestId: 'r1', kind: 'save', title: 'Export', defaultName: 'hosts.json', filters }),
    ).toEqual({ requestId: 'r1', kind: 'save', title: 'Export', defaultName: 'hosts.json', filters });
  });

  it('fills in what is missing or of the wrong type', () => {
    expect(parseDialogRequest({ requestId: 'r2', kind: 7, title: null })).toEqual({
      requestId: 'r2',
      kind: 'open',
      title: undefined,
      defaultName: undefined,
      filters: undefined,
    });
  });

  it.each([null, undefined, 'r1', 5, {}, { requestId: '' }, { requestId: 12 }])('rejects %j', (arg) => {
    expect(parseDialogRequest(arg)).toBeNull();
  });
});

describe('describeFilters', () => {
  it.each([
    [undefined, ''],
    [[], ''],
    [['*.json', '*.txt'], '*.json; *.txt'],
    [[{ displayName: 'JSON', pattern: '*.json' }], 'JSON (*.json)'],
    [[{ displayName: 'JSON (*.json)', pattern: '*.json' }], 'JSON (*.json)'],
    [[{ name: 'Keys', patterns: ['*.pem', '*.key'] }], 'Keys (*.pem, *.key)'],
    [[{ pattern: '*.csv' }, { name: 'All' }, null, 3], '*.csv; All'],
  ])('describes %j as %j', (filters, expected) => {
    expect(describeFilters(filters)).toBe(expected);
  });
});
