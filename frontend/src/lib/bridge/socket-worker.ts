// The worker that runs the bridge's WebSocket (see socket-relay.ts); the
// page's start script and the bridge client load it as its own file.

import { relaySocket, type RelayScope, type RelaySocket } from './socket-relay';

relaySocket(self as unknown as RelayScope, (url) => new WebSocket(url) as unknown as RelaySocket);
