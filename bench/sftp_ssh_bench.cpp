// Download and upload throughput of our SFTP client over a real SSH
// connection (our engine, loopback sshd from the test fixture), side by side
// with OpenSSH's sftp on the same server. Usage: sftp_ssh_bench [MiB]
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixture/sshd_fixture.h"
#include "sftp/session.h"
#include "ssh/client.h"
#include "ssh/connection.h"

using namespace kelvor;
using kelvor::testing::SshdFixture;

namespace {

// The app's adapter, in miniature: an SSH subsystem channel as a ByteChannel.
class SshByteChannel : public sftp::ByteChannel {
 public:
  explicit SshByteChannel(std::shared_ptr<ssh::Channel> ch) : ch_(std::move(ch)) {}
  Status write(std::string bytes) override { return ch_->write(std::move(bytes)); }
  void close() override { ch_->close(); }

 private:
  std::shared_ptr<ssh::Channel> ch_;
};

double rate(uint64_t bytes, std::chrono::steady_clock::time_point since) {
  return static_cast<double>(bytes) / 1e6 /
         std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
  auto fx = SshdFixture::start();
  if (!fx) {
    std::fprintf(stderr, "sshd: %s\n", fx.error().c_str());
    return 1;
  }
  SshdFixture& srv = *fx.value();
  const std::string dir = srv.dir() + "/bench";
  std::filesystem::create_directories(dir);
  ::chmod(dir.c_str(), 0777);
  const std::string src = dir + "/src.bin";
  {
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); i++) block[i] = static_cast<char>(i * 2654435761u >> 13);
    FILE* f = std::fopen(src.c_str(), "wb");
    for (uint64_t i = 0; i < mib; i++) std::fwrite(block.data(), 1, block.size(), f);
    std::fclose(f);
    ::chmod(src.c_str(), 0644);
  }
  ssh::DialConfig cfg;
  cfg.host = srv.host();
  cfg.port = srv.port();
  cfg.username = srv.user();
  cfg.authType = "password";
  cfg.password = srv.password();
  auto conn = ssh::dial(cfg, [&](const std::string&, int, const ssh::HostKey& k) -> Status {
    return srv.isHostKey(k) ? Status{} : Status{Error{"unknown key"}};
  });
  if (!conn) {
    std::fprintf(stderr, "dial: %s\n", conn.error().c_str());
    return 1;
  }
  auto session = sftp::NewSFTPSession([&](std::shared_ptr<sftp::Client> client)
                                          -> Result<std::shared_ptr<sftp::ByteChannel>> {
    ssh::ChannelCallbacks cb;
    cb.onData = [client](std::string_view bytes, bool isStderr) {
      if (!isStderr) client->onData(bytes);
    };
    cb.onClose = [client](int) { client->onClosed("channel closed"); };
    auto ch = conn.value()->openSubsystem("sftp", std::move(cb));
    if (!ch) return std::move(ch).takeError();
    return std::shared_ptr<sftp::ByteChannel>(std::make_shared<SshByteChannel>(ch.value()));
  });
  if (!session) {
    std::fprintf(stderr, "%s\n", session.error().c_str());
    return 1;
  }
  const uint64_t size = mib << 20;
  auto t0 = std::chrono::steady_clock::now();
  Status up = session.value()->Upload(src, dir + "/up.bin", nullptr);
  double upRate = rate(size, t0);
  t0 = std::chrono::steady_clock::now();
  Status down = session.value()->Download(src, dir + "/down.bin", nullptr);
  double downRate = rate(size, t0);
  if (!up || !down) {
    std::fprintf(stderr, "transfer: %s %s\n", up ? "" : up.error().c_str(), down ? "" : down.error().c_str());
    return 1;
  }
  std::printf("kelvor sftp over SSH, %llu MiB, %zu in flight: upload %.0f MB/s, download %.0f MB/s\n",
              static_cast<unsigned long long>(mib), sftp::kTransferWindow, upRate, downRate);
  session.value()->Close();

  const std::string ssh = "sftp -q -i " + srv.ed25519Key() + " -P " + std::to_string(srv.port()) +
                          " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes -b - " +
                          srv.user() + "@" + srv.host();
  t0 = std::chrono::steady_clock::now();
  int r1 = std::system(("echo 'put " + src + " " + dir + "/oup.bin' | " + ssh + " >/dev/null").c_str());
  upRate = rate(size, t0);
  t0 = std::chrono::steady_clock::now();
  int r2 = std::system(("echo 'get " + src + " " + dir + "/odown.bin' | " + ssh + " >/dev/null").c_str());
  downRate = rate(size, t0);
  if (r1 != 0 || r2 != 0) {
    std::fprintf(stderr, "OpenSSH sftp failed (%d, %d)\n", r1, r2);
    return 1;
  }
  std::printf("OpenSSH sftp over SSH, %llu MiB (incl. its own handshake): upload %.0f MB/s, download %.0f MB/s\n",
              static_cast<unsigned long long>(mib), upRate, downRate);
  return 0;
}
