// Remote files over SFTP (host id first) and local files.

import { call, list, none, subscribe, text } from './core';
import type { FileEntry, TransferProgress } from './types';

export const sftpListDir = (hostId: string, path: string) => list<FileEntry>('SFTPListDir', hostId, path);
export const sftpReadFile = async (hostId: string, path: string) => (await call<string | null>('SFTPReadFile', hostId, path)) ?? '';
export const sftpWriteFile = (hostId: string, path: string, content: string) => none('SFTPWriteFile', hostId, path, content);
export const sftpMkDir = (hostId: string, path: string) => none('SFTPMkDir', hostId, path);
export const sftpDelete = (hostId: string, path: string) => none('SFTPDelete', hostId, path);
export const sftpRename = (hostId: string, oldPath: string, newPath: string) => none('SFTPRename', hostId, oldPath, newPath);
/** Progress comes as "transfer:progress:<transferId>" (see onTransferProgress). */
export const sftpUpload = (hostId: string, localPath: string, remotePath: string, transferId: string) =>
  none('SFTPUpload', hostId, localPath, remotePath, transferId);
export const sftpDownload = (hostId: string, remotePath: string, localPath: string, transferId: string) =>
  none('SFTPDownload', hostId, remotePath, localPath, transferId);
/** Stops a running upload or download; its call then fails. */
export const sftpCancelTransfer = (transferId: string) => none('SFTPCancelTransfer', transferId);
/** applyTo: "all", "files" or "dirs" (used when recursive). */
export const sftpChmod = (hostId: string, path: string, mode: number, recursive: boolean, applyTo: string) =>
  none('SFTPChmod', hostId, path, mode, recursive, applyTo);
export const sftpChown = (hostId: string, path: string, uid: number, gid: number, recursive: boolean, applyTo: string) =>
  none('SFTPChown', hostId, path, uid, gid, recursive, applyTo);
export const sftpZip = (hostId: string, source: string, archive: string) => none('SFTPZip', hostId, source, archive);
export const sftpGzip = (hostId: string, path: string) => none('SFTPGzip', hostId, path);
/** An empty destination means the archive's own folder. */
export const sftpUnzip = (hostId: string, archive: string, dest: string, overwrite: boolean) =>
  none('SFTPUnzip', hostId, archive, dest, overwrite);
export const sftpGunzip = (hostId: string, path: string, keep: boolean) => none('SFTPGunzip', hostId, path, keep);
/** An empty destination means the archive's own folder. */
export const sftpUntar = (hostId: string, archive: string, dest: string, overwrite: boolean) =>
  none('SFTPUntar', hostId, archive, dest, overwrite);

/** Follows one transfer's progress; returns the function that stops listening. */
export const onTransferProgress = (transferId: string, fn: (p: TransferProgress) => void) =>
  subscribe(`transfer:progress:${transferId}`, fn);

export const localGetHome = () => text('LocalGetHome');
export const localListDir = (path: string) => list<FileEntry>('LocalListDir', path);
export const localRename = (oldPath: string, newPath: string) => none('LocalRename', oldPath, newPath);
export const localDelete = (path: string) => none('LocalDelete', path);
/** Creates a local folder and its parents; an existing folder is no error. */
export const localMkDir = (path: string) => none('LocalMkDir', path);

// Native choosers; '' when the user cancelled.
export const browseLocalFile = () => text('BrowseLocalFile');
export const browseLocalDir = () => text('BrowseLocalDir');
export const browseKeyFile = () => text('BrowseKeyFile');
export const saveFileDialog = (defaultName: string) => text('SaveFileDialog', defaultName);
