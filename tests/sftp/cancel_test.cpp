// The cancel token and the table of running transfers.
#include <gtest/gtest.h>

#include <string>

#include "sftp/cancel.h"

namespace kelvor::sftp {
namespace {

TEST(CancelTest, WakeUpsRunOnceAndOnlyWhileSubscribed) {
  CancelToken t;
  int woken = 0, dropped = 0;
  auto kept = t.onCancel([&] { woken++; });
  { auto gone = t.onCancel([&] { dropped++; }); }
  t.cancel();
  t.cancel();
  EXPECT_TRUE(t.cancelled());
  EXPECT_EQ(woken, 1);
  EXPECT_EQ(dropped, 0);
  int late = 0;
  auto after = t.onCancel([&] { late++; });  // already cancelled: at once
  EXPECT_EQ(late, 1);
}

TEST(CancelTest, RegistryCancelsRunningTransfersOnly) {
  TransferRegistry r;
  EXPECT_FALSE(r.cancel("unknown"));
  {
    TransferRegistry::Entry a(r, "t1");
    TransferRegistry::Entry b(r, "t1");
    TransferRegistry::Entry other(r, "t2");
    EXPECT_TRUE(r.cancel("t1"));
    EXPECT_TRUE(a.token().cancelled());
    EXPECT_TRUE(b.token().cancelled());
    EXPECT_FALSE(other.token().cancelled());
  }
  EXPECT_FALSE(r.cancel("t1"));  // finished
  TransferRegistry::Entry again(r, "t1");
  EXPECT_FALSE(again.token().cancelled());  // a new transfer under an old id starts afresh
}

}  // namespace
}  // namespace kelvor::sftp
