export { Bridge, createBridge, type ConnectionState, type CreateBridgeOptions, type TransportHooks } from './client';
export { EventHub, type Listener } from './events';
export { DesktopTransport, findDesktopHandler, type DesktopHost, type DesktopMessageHandler } from './desktop-transport';
export {
  WebSocketTransport,
  backoffDelay,
  bridgeUrl,
  readToken,
  DEFAULT_BACKOFF,
  type Backoff,
  type SocketFactory,
  type SocketLike,
} from './ws-transport';
export type * from './types';
