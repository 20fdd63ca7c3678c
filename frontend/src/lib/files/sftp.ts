// The back-end calls of the file browser: what the panel and the transfer
// run use, bound to one host.

import * as files from '../bridge/files';
import type { FileEntry } from '../bridge/types';
import type { TransferPort } from './transfer';

/** Every call the panel makes; bridge-backed by filesApi(), a fake in tests. */
export interface FilesApi {
  home(): Promise<string>;
  listLocal(path: string): Promise<FileEntry[]>;
  listRemote(path: string): Promise<FileEntry[]>;
  mkdirRemote(path: string): Promise<void>;
  writeRemote(path: string, content: string): Promise<void>;
  renameRemote(from: string, to: string): Promise<void>;
  deleteRemote(path: string): Promise<void>;
  renameLocal(from: string, to: string): Promise<void>;
  deleteLocal(path: string): Promise<void>;
  zip(source: string, archive: string): Promise<void>;
  gzip(path: string): Promise<void>;
  unzip(archive: string, dest: string, overwrite: boolean): Promise<void>;
  gunzip(path: string, keep: boolean): Promise<void>;
  untar(archive: string, dest: string, overwrite: boolean): Promise<void>;
  transfers: TransferPort;
}

/** A version-4 UUID text; crypto.randomUUID where the page has it. */
export function newTransferId(): string {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  const b = crypto.getRandomValues(new Uint8Array(16));
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  const h = [...b].map((x) => x.toString(16).padStart(2, '0')).join('');
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

export function filesApi(hostId: string): FilesApi {
  return {
    home: files.localGetHome,
    listLocal: files.localListDir,
    listRemote: (p) => files.sftpListDir(hostId, p),
    mkdirRemote: (p) => files.sftpMkDir(hostId, p),
    writeRemote: (p, c) => files.sftpWriteFile(hostId, p, c),
    renameRemote: (a, b) => files.sftpRename(hostId, a, b),
    deleteRemote: (p) => files.sftpDelete(hostId, p),
    renameLocal: files.localRename,
    deleteLocal: files.localDelete,
    zip: (s, a) => files.sftpZip(hostId, s, a),
    gzip: (p) => files.sftpGzip(hostId, p),
    unzip: (a, d, o) => files.sftpUnzip(hostId, a, d, o),
    gunzip: (p, k) => files.sftpGunzip(hostId, p, k),
    untar: (a, d, o) => files.sftpUntar(hostId, a, d, o),
    transfers: {
      copy: (direction, source, target, id) =>
        direction === 'upload' ? files.sftpUpload(hostId, source, target, id) : files.sftpDownload(hostId, source, target, id),
      cancel: files.sftpCancelTransfer,
      onProgress: files.onTransferProgress,
      list: (direction, path) => (direction === 'upload' ? files.localListDir(path) : files.sftpListDir(hostId, path)),
      makeDir: (direction, path) => (direction === 'upload' ? files.sftpMkDir(hostId, path) : files.localMkDir(path)),
      newId: newTransferId,
    },
  };
}

/** chmod and chown of the permission dialog. */
export const changeMode = files.sftpChmod;
export const changeOwner = files.sftpChown;
