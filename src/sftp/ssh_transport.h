// The SFTP client's transport over SSH: the "sftp" subsystem channel of a
// connection.
#pragma once

#include <memory>

#include "sftp/session.h"
#include "ssh/connection.h"

namespace kelvor::sftp {

// Opens "sftp" subsystem channels on the connection (each call a new one),
// with a receive window of kSftpReceiveWindow.
ChannelOpener subsystemOpener(std::shared_ptr<ssh::Connection> connection);

// A session on the connection whose large transfers may use more channels.
// Error: "failed to open SFTP session: %w".
Result<std::unique_ptr<SFTPSession>> openSession(std::shared_ptr<ssh::Connection> connection);

}  // namespace kelvor::sftp
