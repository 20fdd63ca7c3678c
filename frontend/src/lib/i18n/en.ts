// English texts of the page.
export default {
  app: {
    title: 'KelvorSSH',
    loading: 'Loading…',
    loadFailed: 'Could not load data from the back end: {message}',
    startFailed: 'Cannot reach the back end: {message}',
    connection: {
      connecting: 'Connecting…',
      open: 'Connected',
      reconnecting: 'Connection lost, reconnecting…',
      closed: 'Disconnected',
    },
  },
  hosts: {
    title: 'Hosts',
    empty: 'No saved hosts yet.',
    count: '{count, plural, one {# host} other {# hosts}}',
  },
  settings: {
    title: 'Settings',
    key: 'Key',
    value: 'Value',
    empty: 'No settings.',
  },
  dialog: {
    open: 'Open file',
    save: 'Save file',
    directory: 'Choose folder',
    pathLabel: 'Path',
    filters: 'Files: {filters}',
    ok: 'OK',
    cancel: 'Cancel',
    answerFailed: 'Could not send the answer: {message}',
  },
};
